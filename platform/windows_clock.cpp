// Windows clocks: the performance counter for elapsed time, localtime_s for the calendar.
#include "platform/clock.h"
#include "platform/local_time.h"

#include <ctime>
#include <windows.h>

namespace {

std::int64_t monotonicMilliseconds()
{
    LARGE_INTEGER frequency{};
    LARGE_INTEGER count{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    // Whole seconds are split off first, since the full count times 1000 could overflow. At
    // 10,000,000 ticks a second, 25,000,000 ticks give 2 seconds and 5,000,000 left over, so 2500.
    const std::int64_t wholeSeconds = count.QuadPart / frequency.QuadPart;
    const std::int64_t remainder = count.QuadPart % frequency.QuadPart;
    return wholeSeconds * 1000 + remainder * 1000 / frequency.QuadPart;
}

// Set during static initialization, before main runs.
const std::int64_t programStartMs = monotonicMilliseconds();

}  // namespace

std::uint32_t millisecondsSinceStart()
{
    // Wraps to 0 after 2^32 milliseconds, about 49.7 days.
    return static_cast<std::uint32_t>(monotonicMilliseconds() - programStartMs);
}

LocalTime readLocalTime()
{
    _tzset();
    const std::time_t now = std::time(nullptr);
    std::tm broken{};
    localtime_s(&broken, &now);
    return toLocalTime(broken);
}
