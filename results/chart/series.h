// What a chart shows, already condensed from the runs: per input, the median and the range of
// each rate over its repetitions, and the regime each figure measured. The chart writer draws
// exactly these numbers; turning runs into them is chart_data_from_runs' job.
#pragma once

#include <optional>
#include <string>
#include <vector>

// One rate over the repetitions of an input; a single run has minimum = median = maximum.
struct RateRange {
    double median = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    bool coarse = false;  // its span was a few clock ticks only: drawn hollow, not to be trusted
};

inline constexpr int chartPassKindCount = 4;    // sequential write, sequential read, random write, random read
inline constexpr int chartRecordSizeCount = 6;  // 512 ... 16384 bytes
inline constexpr int chartRecordSizes[chartRecordSizeCount] = {512, 1024, 2048, 4096, 8192, 16384};
inline constexpr const char* chartPassNames[chartPassKindCount] = {"Sequential writes", "Sequential reads",
                                                                    "Random writes", "Random reads"};

// One orvane input: megabytes per second of each pass kind at each record size. A rate is absent
// where the pass measured 0 s (below the clock's resolution).
struct DiskSeries {
    int input = 0;       // index into ChartData::inputLabels; it picks colour and marker
    std::string regime;  // e.g. "page cache"; "" when unknown
    std::optional<RateRange> rates[chartPassKindCount][chartRecordSizeCount];
};

inline constexpr int chartSystemRowCount = 7;
inline constexpr const char* chartSystemRowNames[chartSystemRowCount] = {
    "Null loop", "Integer", "Multiply", "Floating point", "Create arrays", "Copy array", "Random copy array"};

// One veskar input: operations per second of each report row, and each row's regime
// ("core", "L2", "L3", "memory", "below resolution" or "").
struct SystemSeries {
    int input = 0;
    std::optional<RateRange> rates[chartSystemRowCount];
    std::string regimes[chartSystemRowCount];
};

struct ChartData {
    std::string title;
    std::vector<std::string> inputLabels;  // host, drive and file size, or the file name
    std::vector<DiskSeries> disk;
    std::vector<SystemSeries> system;
};
