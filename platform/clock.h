// The system's clocks: a monotonic millisecond count since the program started, and the local
// calendar time, broken down the way the reports print it.
#pragma once

#include <cstdint>

// Milliseconds since program start, wrapping at 2^32 like a hardware millisecond counter.
std::uint32_t millisecondsSinceStart();

struct LocalTime {
    int year = 0;     // four digits, e.g. 2026
    int month = 0;    // 0 = January
    int day = 0;      // day of the month, 1 to 31
    int weekday = 0;  // 0 = Sunday
    int hour = 0;     // 0 to 23
    int minute = 0;
    int second = 0;
};

// The local date and time now, honouring the TZ setting.
LocalTime readLocalTime();
