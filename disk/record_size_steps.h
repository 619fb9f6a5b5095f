// The six record sizes of a run, smallest first (the column order of the report). Every step
// moves the whole file in each pass: recordSize x recordCount = fileSizeMB x 1048576 bytes.
#pragma once

#include <algorithm>
#include <cstdint>

struct RecordSizeStep {
    std::int32_t recordSize = 0;   // bytes per record
    std::int32_t recordCount = 0;  // records per pass
};

inline constexpr int recordSizeStepCount = 6;

inline constexpr std::int32_t stepRecordSizes[recordSizeStepCount] = {512, 1024, 2048, 4096, 8192, 16384};

inline constexpr std::int32_t bytesPerMB = 1048576;

// Otherwise a step would move less than the whole file, and the report's rates would not add up.
static_assert(std::ranges::all_of(stepRecordSizes, [](std::int32_t size) { return bytesPerMB % size == 0; }),
              "every record size divides a megabyte");
static_assert(std::ranges::is_sorted(stepRecordSizes), "the steps run smallest record first");

inline RecordSizeStep recordSizeStepFor(int stepIndex, std::int32_t fileSizeMB)
{
    RecordSizeStep step;
    step.recordSize = stepRecordSizes[stepIndex];
    step.recordCount = fileSizeMB * (bytesPerMB / step.recordSize);
    return step;
}
