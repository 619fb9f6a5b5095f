// Three-letter day and month names picked from fixed lists, the day of the month padded with a
// space, the time with leading zeros: the layout stored logs have always had.
#include "disk/timestamp.h"

#include <cstdio>

namespace {

const char* const dayNames = "Sun Mon Tue Wed Thu Fri Sat ";
const char* const monthNames = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec ";

int within(int value, int count)
{
    return value >= 0 && value < count ? value : 0;
}

}  // namespace

void formatTimestamp(const LocalTime& time, char (&text)[timestampTextSize])
{
    std::snprintf(text, sizeof text, "%.3s %.3s %2d %02d:%02d:%02d %04d\n", dayNames + 4 * within(time.weekday, 7),
                  monthNames + 4 * within(time.month, 12), time.day, time.hour, time.minute, time.second, time.year);
}
