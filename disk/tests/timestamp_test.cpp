// The time-stamp text of the report heading.
#include <gtest/gtest.h>

#include <string>

#include "disk/timestamp.h"

namespace {

struct TimestampCase {
    LocalTime time;
    const char* expected;
};

// LocalTime fields: year, month (0 = January), day, weekday (0 = Sunday), hour, minute, second.
const TimestampCase timestampCases[] = {
    {{1994, 7, 7, 0, 9, 5, 3}, "Sun Aug  7 09:05:03 1994\n"},
    {{1999, 11, 31, 5, 23, 59, 59}, "Fri Dec 31 23:59:59 1999\n"},
    {{2026, 0, 1, 4, 0, 0, 0}, "Thu Jan  1 00:00:00 2026\n"},
    {{2024, 1, 29, 6, 12, 30, 9}, "Sat Feb 29 12:30:09 2024\n"},
    {{2031, 5, 10, 2, 7, 8, 60}, "Tue Jun 10 07:08:60 2031\n"},  // a leap second
};

TEST(Timestamp, TwentyFourCharactersAndNewline)
{
    for (const TimestampCase& row : timestampCases) {
        char text[timestampTextSize];
        formatTimestamp(row.time, text);
        EXPECT_EQ(std::string(text), row.expected);
        EXPECT_EQ(std::string(text).size(), 25u) << row.expected;
    }
}

}  // namespace
