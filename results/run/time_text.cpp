// LocalTime counts months from 0, as the C library does; both texts count them from 1.
#include "results/run/time_text.h"

#include <cstdio>

namespace {

std::string twoDigits(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

std::string isoTime(const LocalTime& time)
{
    return std::to_string(time.year) + "-" + twoDigits(time.month + 1) + "-" + twoDigits(time.day) + "T" +
           twoDigits(time.hour) + ":" + twoDigits(time.minute) + ":" + twoDigits(time.second);
}

std::string compactTime(const LocalTime& time)
{
    return std::to_string(time.year) + twoDigits(time.month + 1) + twoDigits(time.day) + "-" + twoDigits(time.hour) +
           twoDigits(time.minute) + twoDigits(time.second);
}
