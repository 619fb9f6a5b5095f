// The recorder's file: one reading a line, and where readings were dropped, the line
// "dropped N" before the last ones kept.
#include "bench/recorded_readings.h"

#include <cstdlib>
#include <fstream>

namespace {

// The whole line as a count, none for anything else.
std::optional<long long> countOn(const std::string& line)
{
    char* end = nullptr;
    const long long value = std::strtoll(line.c_str(), &end, 10);
    // strtoll stops at the first character that is no digit, so the two tests of end refuse an
    // empty line, a lone word and a number with more after it: "5 6" leaves end at the space.
    if (end == line.c_str() || *end != '\0' || value < 0)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<RecordedReadings> readRecordedReadings(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        return std::nullopt;
    RecordedReadings readings;
    bool afterDropped = false;
    const std::string droppedWord = "dropped ";
    for (std::string line; std::getline(file, line);) {
        // Only the first such line is taken as the count. A second one falls through to countOn,
        // which finds no number in it, and the whole file is refused.
        if (!afterDropped && line.rfind(droppedWord, 0) == 0) {
            const std::optional<long long> dropped = countOn(line.substr(droppedWord.size()));
            if (!dropped || *dropped == 0)
                return std::nullopt;
            readings.dropped = *dropped;
            afterDropped = true;
            continue;
        }
        const std::optional<long long> value = countOn(line);
        if (!value)
            return std::nullopt;
        (afterDropped ? readings.last : readings.first).push_back(*value);
    }
    // getline ends the loop on a read error as it does at the end of the file; bad() tells the two
    // apart.
    if (file.bad())
        return std::nullopt;
    return readings;
}

long long readingCount(const RecordedReadings& readings)
{
    return static_cast<long long>(readings.first.size()) + readings.dropped +
           static_cast<long long>(readings.last.size());
}

std::optional<long long> readingAt(const RecordedReadings& readings, long long place)
{
    // The place of the first reading in last: with 3 first, 4 dropped and 2 last the count is 9,
    // so last begins at place 7.
    const long long lastFrom = readingCount(readings) - static_cast<long long>(readings.last.size());
    if (place < 0 || place >= readingCount(readings))
        return std::nullopt;
    if (place < static_cast<long long>(readings.first.size()))
        return readings.first[static_cast<std::size_t>(place)];
    if (place >= lastFrom)
        return readings.last[static_cast<std::size_t>(place - lastFrom)];
    return std::nullopt;
}
