// The four timed processor tests and the loop state they leave behind. The state is file-level
// because the memory tests count in the same loopCounter and the tests check the end values.
#pragma once

#include <cstdint>

#include "system/system_timings.h"

// The factor of every floating-point multiplication, calibration included; a double, so each
// product is formed at double precision whatever the running value is stored as.
inline constexpr double floatingPointMultiplier = 2.3;

extern double runStartMs;          // the run's first clock reading, the base of the total time
extern std::int32_t loopCounter;   // after each loop: that loop's final count
extern std::uint32_t intProduct;   // the multiply test's product, modulo 2^32
extern float fpAccumulator;        // the floating-point running product, kept at single precision

// Each prints its progress message before its start reading and fills elapsedMs from the
// entry's count of iterations.
void runNullLoopTest(TestTiming& timing);
void runIntegerAddTest(TestTiming& timing);
void runMultiplyTest(TestTiming& timing);
void runFloatingPointTest(TestTiming& timing);
