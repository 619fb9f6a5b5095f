// Converts the C library's broken-down time into our LocalTime record, for every platform.
#include "platform/local_time.h"

LocalTime toLocalTime(const std::tm& broken)
{
    LocalTime local;
    local.year = broken.tm_year + 1900;
    local.month = broken.tm_mon;
    local.day = broken.tm_mday;
    local.weekday = broken.tm_wday;
    local.hour = broken.tm_hour;
    local.minute = broken.tm_min;
    local.second = broken.tm_sec;
    return local;
}
