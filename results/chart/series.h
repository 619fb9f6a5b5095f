// What a chart shows, already condensed from the runs: per legend entry, the median and the range
// of each rate over its repetitions, and the regime each figure measured. The chart writer draws
// exactly these numbers; turning runs into them is series_from_reports' job. Which figures the
// rows are comes from the figure catalogue, in its order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "results/report/figure_catalogue.h"
#include "results/report/report.h"

// One rate over the repetitions of a series; a single run has minimum = median = maximum. A
// later estimate (an interval, say) is one more field here and one more mark in the panels.
struct RateRange {
    double median = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    bool coarse = false;  // its span was a few clock ticks only: drawn hollow, not to be trusted
};

inline constexpr int chartPassKindCount = 4;    // sequential write, sequential read, random write, random read
inline constexpr int chartRecordSizeCount = 6;  // 512 ... 16384 bytes
inline constexpr int chartSystemRowCount = 7;   // veskar's processor and memory rows

// The figures behind the rows, as the catalogue names them: orvane's passes (its DiskPass
// figures), the record sizes, and veskar's processor and memory rows.
struct ChartRow {
    const FigureKind* seconds = nullptr;  // the span the rate is computed from
    const FigureKind* rate = nullptr;     // veskar: the rate it prints; orvane: none, it is computed
    std::string title;                    // "Sequential writes", "Copy array"
};
// ChartRow of each pass kind at the smallest record size: the other sizes differ only in size.
const std::vector<ChartRow>& chartPassRows();
const std::vector<int>& chartRecordSizes();
const std::vector<ChartRow>& chartSystemRows();
// True for a figure of one of those rows: the only figures a chart needs of a run.
bool drawnOnChart(const Figure& figure);

// One orvane series: megabytes per second of each pass kind at each record size. A rate is absent
// where the pass measured 0 s (below the clock's resolution).
struct DiskSeries {
    int input = 0;       // index into ChartData::inputLabels; it picks colour and marker
    std::string regime;  // e.g. "page cache"; "" when unknown
    std::optional<RateRange> rates[chartPassKindCount][chartRecordSizeCount];
};

// One veskar series: operations per second of each report row, and each row's regime
// ("core", "L2", "L3", "memory", "below resolution" or "").
struct SystemSeries {
    int input = 0;
    std::optional<RateRange> rates[chartSystemRowCount];
    std::string regimes[chartSystemRowCount];
};

struct ChartData {
    std::string title;
    // One per legend entry, in the order of the inputs: the file, and the builds, drive and size
    // it holds, e.g. "results.json: orvane-v3 (D, 10 MB) + veskar-v3".
    std::vector<std::string> inputLabels;
    std::vector<DiskSeries> disk;
    std::vector<SystemSeries> system;
};
