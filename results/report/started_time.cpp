// Read with the writer's own name lists; the weekday is checked for its form only, since the
// heading carries whatever the clock of the tested machine said.
#include "results/report/started_time.h"

#include <cstdio>

#include "disk/report_format.h"

namespace {

// The position of a three-letter name in a list of names four characters apart, or -1.
int nameIndex(std::string_view names, std::string_view name)
{
    for (std::size_t at = 0; at + 3 <= names.size(); at += 4)
        if (names.substr(at, 3) == name)
            return static_cast<int>(at / 4);
    return -1;
}

bool digitsAt(std::string_view text, std::size_t at, std::size_t count, int& value)
{
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::optional<std::string> isoStartedTime(std::string_view stamp)
{
    // "Www Mmm dd hh:mm:ss yyyy", the year four digits or more.
    if (stamp.size() < 24 || stamp.size() > 28 || stamp[3] != ' ' || stamp[7] != ' ' || stamp[10] != ' ' ||
        stamp[13] != ':' || stamp[16] != ':' || stamp[19] != ' ')
        return std::nullopt;
    if (nameIndex(dayNames, stamp.substr(0, 3)) < 0)
        return std::nullopt;
    const int month = nameIndex(monthNames, stamp.substr(4, 3));
    if (month < 0)
        return std::nullopt;
    int day = 0;
    if (stamp[8] == ' ') {
        if (!digitsAt(stamp, 9, 1, day))
            return std::nullopt;
    } else if (!digitsAt(stamp, 8, 2, day)) {
        return std::nullopt;
    }
    int hour = 0, minute = 0, second = 0, year = 0;
    const std::string_view yearText = stamp.substr(20);
    if (!digitsAt(stamp, 11, 2, hour) || !digitsAt(stamp, 14, 2, minute) || !digitsAt(stamp, 17, 2, second) ||
        !digitsAt(stamp, 20, yearText.size(), year))
        return std::nullopt;
    if (day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    // The year as printed, however long.
    char iso[48];
    std::snprintf(iso, sizeof iso, "%.*s-%02d-%02dT%02d:%02d:%02d", static_cast<int>(yearText.size()),
                  yearText.data(), month + 1, day, hour, minute, second);
    return std::string(iso);
}
