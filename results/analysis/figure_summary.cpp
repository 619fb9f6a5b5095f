// Groups the figures of repeated runs and summarizes each group with benchlog's statistics.
#include "results/analysis/figure_summary.h"

#include <map>

#include "results/analysis/figure_key.h"
#include "results/analysis/statistics.h"

namespace {

// Walks the runs once, putting each figure's value in the group its key leads to, then turns every
// group into quartiles and extremes. The groups stand in a vector in order of first appearance and
// the map only finds their positions, so its sorting never reaches the result.
struct Group {
    FigureSummary summary;
    std::vector<double> values;
};

}  // namespace

std::vector<FigureSummary> summarizeFigures(const std::vector<Report>& runs)
{
    std::vector<Group> groups;
    std::map<FigureKey, std::size_t> indexOf;
    for (const Report& run : runs) {
        for (const Figure& figure : run.figures) {
            const FigureKey key = figureKeyOf(run, figure);
            auto found = indexOf.find(key);
            if (found == indexOf.end()) {
                Group group;
                group.summary.build = run.build;
                group.summary.program = run.program;
                group.summary.figure = figure.name;
                group.summary.recordSize = figure.recordSize;
                group.summary.unit = figure.unit;
                group.summary.kind = figure.kind;
                // The size before the push is the index the new group is about to get.
                found = indexOf.emplace(key, groups.size()).first;
                groups.push_back(group);
            }
            // Taken only after the push, which may move every group.
            Group& group = groups[found->second];
            if (const std::optional<double> value = figureValue(figure))
                group.values.push_back(*value);
            else
                ++group.summary.missing;
        }
    }
    std::vector<FigureSummary> summaries;
    for (Group& group : groups) {
        FigureSummary& summary = group.summary;
        summary.n = static_cast<int>(group.values.size());
        // A group with no value keeps its zeros; n of 0 tells them from measured ones.
        if (summary.n > 0) {
            const Quartiles quartiles = quartilesOf(group.values);
            summary.median = quartiles.median;
            summary.lowerQuartile = quartiles.lower;
            summary.upperQuartile = quartiles.upper;
            summary.minimum = minimumOf(group.values);
            summary.maximum = maximumOf(group.values);
        }
        summaries.push_back(summary);
    }
    return summaries;
}

double relativeSpread(const FigureSummary& summary)
{
    // Quartiles of 90 and 110 around a median of 100 give 20.
    return summary.median != 0.0 ? (summary.upperQuartile - summary.lowerQuartile) / summary.median * 100.0 : 0.0;
}
