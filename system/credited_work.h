// What each test's rates divide by its seconds: its operations and, for the memory tests, its
// bytes. The report prints rates from it, and a reader of a report that shows a test at 0 ms
// (no rate printed) still knows what the test did from the same definition.
#pragma once

#include <cstdint>

#include "system/memory_tests.h"
#include "system/system_timings.h"

struct CreditedWork {
    double operations = 0.0;
    double bytes = 0.0;  // 0 for the processor tests, which move no records
};

// Every fill, copy and move is credited a whole record of bytes, although a fill writes 511 and a
// move of an empty string one: the byte rate is always 512 times the operation rate.
// A create pass fills both arrays; a copy pass, and every 2048 moves, fill one.
inline CreditedWork creditedWork(SystemTest test, std::int32_t count)
{
    if (test < CreateArrays)
        return {static_cast<double>(count), 0.0};
    const double arrays = test == CreateArrays ? 2.0 : 1.0;
    return {count * arrays * recordsPerArray, count * arrays * arraySize};
}

// Every test's count is fixed before it runs but the floating-point one's, which a short
// calibration lowers.
inline bool countIsFixed(SystemTest test)
{
    return test != FloatingPoint;
}
