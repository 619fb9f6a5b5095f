// What a chart shows, already condensed from the runs: per legend entry, each figure's estimate
// over its repetitions with its 95 % interval and the estimator that made them, and the regime
// each figure measured. The chart writer draws exactly these numbers; turning runs into them is
// series_from_reports' job. Which figures the rows are comes from the figure catalogue, in its
// order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "results/analysis/estimators.h"
#include "results/report/figure_catalogue.h"
#include "results/report/report.h"

// One rate over the runs of a series, in the unit its panel draws (megabytes or operations per
// second). The interval is the span's turned round, so it may have no upper end (high infinite)
// where the span's interval reaches 0 s.
struct RateEstimate {
    double estimate = 0.0;  // the point or bar drawn
    double low = 0.0;       // the 95 % interval; for a bound, the limits the mean lies within
    double high = 0.0;
    Estimator estimator = Estimator::MeanTicks;
    int runs = 0;  // one run gives no interval, and none is drawn
    // Where the report prints the span too coarsely for a figure (an orvane pass under three
    // printed steps), or every run read 0 ticks: only the least rate, low, is known. Drawn as a
    // band reaching up from it, never as a point.
    bool atLeast = false;
    bool coarse = false;  // a single run whose span was a few clock ticks only: drawn hollow

    bool hasInterval() const { return runs > 1; }
};

inline constexpr int chartPassKindCount = 4;    // sequential write, sequential read, random write, random read
inline constexpr int chartRecordSizeCount = 6;  // 512 ... 16384 bytes
inline constexpr int chartSystemRowCount = 7;   // veskar's processor and memory rows

// The figures behind the rows, as the catalogue names them: orvane's passes (its DiskPass
// figures), the record sizes' four passes together, and veskar's processor and memory rows.
struct ChartRow {
    const FigureKind* seconds = nullptr;  // the span the rate is computed from
    const FigureKind* rate = nullptr;     // the rate the report prints of it; none for an orvane pass
    std::string title;                    // "Sequential writes", "Copy array"
};
// ChartRow of each pass kind at the smallest record size: the other sizes differ only in size.
const std::vector<ChartRow>& chartPassRows();
// The four passes of a record size together (orvane's size_total and size_rate), likewise.
const ChartRow& chartRecordSizeRow();
const std::vector<int>& chartRecordSizes();
const std::vector<ChartRow>& chartSystemRows();
// True for a figure of one of those rows: the only figures a chart needs of a run.
bool drawnOnChart(const Figure& figure);
// The figures of those rows, in a fixed order, whose readings the chart keeps of each run of
// program: orvane's four passes together and each pass, at every record size; veskar's rows'
// rates and seconds.
const std::vector<const FigureKind*>& chartKindsRead(Program program);

// One orvane series, in megabytes per second moved (the file size per pass, four files per record
// size): each record size's four passes together, recovered from the report's exact totals, and
// each pass on its own, which the report prints only in hundredths of a second (a bound).
struct DiskSeries {
    int input = 0;       // index into ChartData::inputLabels; it picks colour and marker
    std::string regime;  // e.g. "page cache"; "" when unknown
    std::optional<RateEstimate> recordSizes[chartRecordSizeCount];
    std::optional<RateEstimate> passes[chartPassKindCount][chartRecordSizeCount];
};

// One veskar series: operations per second of each report row, and each row's regime
// ("core", "L2", "L3", "memory", "below resolution" or "").
struct SystemSeries {
    int input = 0;
    std::optional<RateEstimate> rates[chartSystemRowCount];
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
