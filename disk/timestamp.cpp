// Three-letter day and month names picked from fixed lists, the day of the month padded with a
// space, the time with leading zeros: the layout stored logs have always had.
#include "disk/timestamp.h"

#include <cstdio>

#include "disk/report_format.h"

namespace {

int within(int value, int count)
{
    return value >= 0 && value < count ? value : 0;
}

}  // namespace

void formatTimestamp(const LocalTime& time, char (&text)[timestampTextSize])
{
    std::snprintf(text, sizeof text, timestampFormat, dayNames + 4 * within(time.weekday, 7),
                  monthNames + 4 * within(time.month, 12), time.day, time.hour, time.minute, time.second, time.year);
}
