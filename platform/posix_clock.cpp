// POSIX clocks: CLOCK_MONOTONIC for elapsed time (never stepped by clock adjustments, and read
// without a system call through the vDSO on Linux), localtime_r for the calendar.
#include "platform/clock.h"
#include "platform/local_time.h"

#include <ctime>

namespace {

std::int64_t monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Taken during static initialisation, before main runs.
const std::int64_t programStartMs = monotonicMilliseconds();

}  // namespace

std::uint32_t millisecondsSinceStart()
{
    return static_cast<std::uint32_t>(monotonicMilliseconds() - programStartMs);
}

LocalTime readLocalTime()
{
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm broken{};
    localtime_r(&now, &broken);
    return toLocalTime(broken);
}
