// A 0 or "n/a" is a span the millisecond clock did not resolve: a ratio over it means nothing, so
// such a figure is never called faster or slower, nor shown with a change. With fewer than five
// repetitions on a side the normal approximation of U is too rough to trust its p-value, so the
// change is shown and the verdict withheld. Figures are gathered through an ordered index of
// their keys, so a log of thousands of file sizes costs n log n key comparisons, not n squared.
#include "results/analysis/comparison.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "results/analysis/statistics.h"
#include "results/report/figure_catalogue.h"

namespace {

struct FigureSamples {
    FigureKey key;
    std::vector<std::optional<double>> base;
    std::vector<std::optional<double>> fresh;
    int decimals = 0;  // the most any of its values was printed with
};

struct SampleTable {
    std::vector<FigureSamples> inOrder;  // as the base shows them, then what only the new holds
    std::map<FigureKey, std::size_t> indexOf;
};

FigureSamples& samplesFor(SampleTable& table, const FigureKey& key)
{
    const auto [found, added] = table.indexOf.try_emplace(key, table.inOrder.size());
    if (added)
        table.inOrder.push_back(FigureSamples{key, {}, {}, 0});
    return table.inOrder[found->second];
}

int decimalsOf(const std::string& printed)
{
    const std::size_t point = printed.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(printed.size() - point - 1);
}

// The programs with more than one build among the runs of one set.
std::set<std::string> programsOfSeveralBuilds(const std::vector<Report>& runs)
{
    std::map<std::string, std::set<std::string>> buildsOf;
    for (const Report& run : runs)
        buildsOf[run.program].insert(run.build);
    std::set<std::string> several;
    for (const auto& [program, builds] : buildsOf)
        if (builds.size() > 1)
            several.insert(program);
    return several;
}

template <typename Side>
void gather(SampleTable& table, const std::vector<Report>& runs, Side side)
{
    const std::set<std::string> several = programsOfSeveralBuilds(runs);
    for (const Report& run : runs) {
        const bool keyedByBuild = several.count(run.program) > 0;
        for (const Figure& figure : run.figures) {
            FigureKey key = figureKeyOf(run, figure);
            if (!keyedByBuild)
                key.build.clear();
            FigureSamples& samples = samplesFor(table, key);
            side(samples).push_back(figureValue(figure));
            samples.decimals = std::max(samples.decimals, decimalsOf(figure.printed));
        }
    }
}

std::optional<double> medianOfValues(const std::vector<std::optional<double>>& values)
{
    std::vector<double> known;
    for (const std::optional<double>& value : values)
        if (value)
            known.push_back(*value);
    if (known.empty())
        return std::nullopt;
    return medianOf(known);
}

bool belowResolution(const std::vector<std::optional<double>>& values)
{
    for (const std::optional<double>& value : values)
        if (!value || *value == 0.0)
            return true;
    return false;
}

std::vector<double> valuesOf(const std::vector<std::optional<double>>& values)
{
    std::vector<double> known;
    for (const std::optional<double>& value : values)
        known.push_back(value.value_or(0.0));
    return known;
}

// The catalogue says which way is better. A figure it does not know (a hand-written document
// may name any) goes the way the catalogue's figures of the same unit go.
bool lowerIsBetterFor(const FigureKey& key)
{
    const std::optional<Program> program = programNamed(key.program);
    for (Program candidate : {Program::Orvane, Program::Veskar})
        if (!program || *program == candidate)
            if (const FigureKind* kind = findFigureKind(candidate, key.name, key.recordSize, key.unit))
                return kind->lowerIsBetter;
    for (Program candidate : {Program::Orvane, Program::Veskar})
        for (const FigureKind& kind : figureCatalogue(candidate))
            if (kind.unit == key.unit)
                return kind.lowerIsBetter;
    return false;
}

FigureComparison compareSamples(const FigureSamples& samples, const CompareRule& rule)
{
    FigureComparison result;
    result.key = samples.key;
    result.baseRuns = samples.base.size();
    result.newRuns = samples.fresh.size();
    result.baseMedian = medianOfValues(samples.base);
    result.newMedian = medianOfValues(samples.fresh);
    result.decimals = samples.decimals;

    if (belowResolution(samples.base) || belowResolution(samples.fresh)) {
        result.verdict = Verdict::BelowResolution;
        return result;
    }
    const double base = *result.baseMedian;
    const double fresh = *result.newMedian;
    // new / base - 1 rather than (new - base) / base: the difference of two medians of opposite
    // sign near the largest double would overflow.
    const double change = (fresh / base - 1.0) * 100.0;
    if (std::isfinite(change))
        result.changePercent = change;
    if (result.baseRuns < rule.minimumRuns || result.newRuns < rule.minimumRuns) {
        result.verdict = Verdict::TooFewRuns;
        return result;
    }
    result.p = mannWhitneyU(valuesOf(samples.base), valuesOf(samples.fresh)).p;
    if (!(*result.p < rule.alpha && reachesThreshold(base, fresh, rule.thresholdPercent, samples.decimals))) {
        result.verdict = Verdict::Same;
        return result;
    }
    result.verdict = (fresh < base) == lowerIsBetterFor(result.key) ? Verdict::Faster : Verdict::Slower;
    return result;
}

}  // namespace

bool reachesThreshold(double base, double fresh, double thresholdPercent, int decimals)
{
    if (fresh == base)
        return false;  // no change reaches a threshold, not even 0
    const double lastUnit = std::pow(10.0, -decimals);
    // Halves: each side's exact value is a multiple of half the last unit. Both terms are at most
    // the largest double, so the overflow of new - base is met by halving first.
    const double difference = std::fabs(fresh / 2 - base / 2);
    const double needed = thresholdPercent / 100.0 * std::fabs(base) / 2;
    return difference >= needed - lastUnit * 1e-6 / 2;
}

Comparison compareRuns(const std::vector<Report>& base, const std::vector<Report>& fresh,
                       const CompareRule& rule)
{
    SampleTable table;
    gather(table, base, [](FigureSamples& samples) -> auto& { return samples.base; });
    gather(table, fresh, [](FigureSamples& samples) -> auto& { return samples.fresh; });

    Comparison comparison;
    for (const FigureSamples& samples : table.inOrder) {
        if (samples.fresh.empty())
            comparison.onlyInBase.push_back(samples.key);
        else if (samples.base.empty())
            comparison.onlyInNew.push_back(samples.key);
        else
            comparison.figures.push_back(compareSamples(samples, rule));
    }
    return comparison;
}

const char* verdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Faster:
        return "faster";
    case Verdict::Slower:
        return "slower";
    case Verdict::Same:
        return "same";
    case Verdict::TooFewRuns:
        return "too few runs";
    case Verdict::BelowResolution:
        return "below clock resolution";
    }
    return "";
}
