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
//
// Each test is a function of its own that is never inlined, with both clock readings and the
// loop inside it: the code that runs is then the one copy under the function's own name, which
// the folding guard (system/tests/timed_loops_guard_test.cpp) finds in every built veskar and
// checks instruction by instruction. Being out of line adds nothing to the span: the call and
// the message lie before the start reading, the return after the end reading.
[[gnu::noinline]] void runNullLoopTest(TestTiming& timing);
[[gnu::noinline]] void runIntegerAddTest(TestTiming& timing);
[[gnu::noinline]] void runMultiplyTest(TestTiming& timing);
[[gnu::noinline]] void runFloatingPointTest(TestTiming& timing);
