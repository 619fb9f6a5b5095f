// The clock recorder's file read back (clock_recorder.cpp): the raw nanoseconds of a run's
// CLOCK_MONOTONIC readings, the first ones in order and, where the recorder kept a ring of the
// last ones too, those after the readings it dropped, with the count of the dropped ones. A
// reading is then found by its place in the run, counted from the program's first reading.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct RecordedReadings {
    std::vector<long long> first;  // from the program's first reading on, without a gap
    long long dropped = 0;         // readings between first and last that were not kept
    std::vector<long long> last;   // the run's last readings, oldest first
};

// None where the file is missing or not in the recorder's format.
std::optional<RecordedReadings> readRecordedReadings(const std::string& path);

// How many readings the run took, kept or not.
long long readingCount(const RecordedReadings& readings);

// The reading at this place of the run (0 is its first), none where it was dropped or beyond.
std::optional<long long> readingAt(const RecordedReadings& readings, long long place);
