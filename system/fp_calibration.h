// The three-second calibration that decides how many multiplications the floating-point test
// makes: a machine that cannot finish 100000 rounded multiplications and clock readings in that
// window gets the short test. A template over the clock, so a test can script the readings; the
// program instantiates it with msClock, which makes every reading a direct call.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/optimizer_barrier.h"
#include "system/processor_tests.h"
#include "system/report_format.h"
#include "system/system_timings.h"

inline constexpr double calibrationWindowSeconds = 3.0;
inline constexpr std::int32_t calibrationThreshold = 100000;
inline constexpr std::int32_t reducedFloatingPointCount = 1000000;

// Unlike the timed loops, every iteration here rounds the product to single precision, stores it
// and the counter to memory and reads the clock: the count is meant to reflect all of that. The
// memory barrier keeps those stores and reloads in each iteration whatever the clock is.
template <std::uint32_t (*readClock)()>
void calibrateFloatingPointTest(TestTiming& floatingPoint)
{
    std::printf("Trying to determine floating point test to run, please wait...\n");
    // The entry's elapsedMs holds the calibration start until the test itself overwrites it.
    floatingPoint.elapsedMs = static_cast<double>(readClock());
    loopCounter = 0;
    double elapsedSeconds = 0.0;
    do {
        fpAccumulator = static_cast<float>(static_cast<double>(fpAccumulator) * floatingPointMultiplier);
        ++loopCounter;
        compilerMemoryBarrier();
        elapsedSeconds = (static_cast<double>(readClock()) - floatingPoint.elapsedMs) / 1000.0;
    } while (calibrationWindowSeconds > elapsedSeconds);
    std::printf(calibrationFormat, static_cast<long>(loopCounter));
    if (loopCounter < calibrationThreshold)
        floatingPoint.count = reducedFloatingPointCount;
}
