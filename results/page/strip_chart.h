// A figure's runs as a strip beside its interval, as a distribution plot shows them: the runs
// counted into a fixed number of bins over the strip's range, so a session of ten thousand
// rounds draws the same few marks as one of twenty; the 95 % interval under them, its estimate
// a point, and a bound as its limits alone, never a point.
#pragma once

#include <optional>
#include <string>
#include <vector>

inline constexpr int stripBins = 40;

struct StripInput {
    std::string label;                 // "seq_write 512 s": the chart's title names it
    const std::vector<double>* values = nullptr;  // the runs' printed values; may be none
    std::optional<double> estimate;    // none for a bound
    std::optional<double> low;         // the interval, or a bound's limits
    std::optional<double> high;        // infinite: no upper limit
};

// The runs of a strip counted into stripBins bins between low and high (both included).
std::vector<int> binnedRuns(const std::vector<double>& values, double low, double high);

// One small inline SVG, with a title that says in words what it draws.
std::string stripSvg(const StripInput& strip);
