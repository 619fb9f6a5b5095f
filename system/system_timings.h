// The seven timed tests of a veskar run, in report order, with the operation count of each.
// The counts are fixed before anything is printed; only the floating-point count can change
// afterwards, when the calibration falls short.
#pragma once

#include <cstdint>

struct TestTiming {
    double elapsedMs = 0.0;  // the start reading while the test runs, then its length
    std::int32_t count = 0;  // operations (passes for the memory tests) the test performs
};

enum SystemTest { NullLoop, Integer, Multiply, FloatingPoint, CreateArrays, CopyArray, RandomCopy };

inline constexpr int systemTestCount = 7;

struct SystemTimings {
    TestTiming entries[systemTestCount];
};

inline constexpr std::int32_t cpuBaseCount = 100000000;
inline constexpr std::int32_t memoryBaseCount = 50;

inline void setTestCounts(SystemTimings& timings)
{
    timings.entries[NullLoop].count = 2 * cpuBaseCount;
    timings.entries[Integer].count = cpuBaseCount;
    timings.entries[Multiply].count = cpuBaseCount;
    timings.entries[FloatingPoint].count = cpuBaseCount / 2;
    timings.entries[CreateArrays].count = memoryBaseCount;
    timings.entries[CopyArray].count = 2 * memoryBaseCount;
    timings.entries[RandomCopy].count = 2 * memoryBaseCount;
}
