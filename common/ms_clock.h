// The millisecond clock both benchmarks time their tests with.
// Callers convert each reading to double as an unsigned value before any arithmetic, so a
// difference of two readings is formed in double and never wraps through a signed type.
#pragma once

#include <cstdint>

#include "platform/clock.h"

inline std::uint32_t msClock()
{
    return millisecondsSinceStart();
}
