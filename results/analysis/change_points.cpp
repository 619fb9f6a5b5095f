// PLACEHOLDER, to be replaced at merge by the change-point detection itself: it judges no series
// and finds no change, so that the store and its commands can be built and tested before it.
#include "results/analysis/change_points.h"

std::vector<SeriesCheck> checkSeries(const std::vector<Series>& series, const CheckOptions&)
{
    std::vector<SeriesCheck> checks(series.size());
    for (SeriesCheck& check : checks) {
        check.newest = NewestVerdict::NotJudged;
        check.note = "change points are not in this build yet";
    }
    return checks;
}
