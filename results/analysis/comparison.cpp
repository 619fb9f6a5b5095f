// A 0 or "n/a" is a span the millisecond clock did not resolve: a ratio over it means nothing, so
// such a figure is never called faster or slower. With fewer than five repetitions on a side the
// normal approximation of U is too rough to trust its p-value, so the change is shown and the
// verdict withheld.
#include "results/analysis/comparison.h"

#include <cmath>

#include "results/analysis/statistics.h"

namespace {

struct FigureSamples {
    FigureKey key;
    std::vector<std::optional<double>> base;
    std::vector<std::optional<double>> fresh;
};

FigureKey keyOf(const Report& run, const Figure& figure)
{
    return FigureKey{run.program, run.fileMb, figure.name, figure.recordSize, figure.unit};
}

FigureSamples& samplesFor(std::vector<FigureSamples>& all, const FigureKey& key)
{
    for (FigureSamples& samples : all)
        if (samples.key == key)
            return samples;
    all.push_back(FigureSamples{key, {}, {}});
    return all.back();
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

FigureComparison compareSamples(const FigureSamples& samples, const CompareRule& rule)
{
    FigureComparison result;
    result.key = samples.key;
    result.baseRuns = samples.base.size();
    result.newRuns = samples.fresh.size();
    result.baseMedian = medianOfValues(samples.base);
    result.newMedian = medianOfValues(samples.fresh);
    if (result.baseMedian && result.newMedian && *result.baseMedian != 0.0)
        result.changePercent = (*result.newMedian - *result.baseMedian) / *result.baseMedian * 100.0;

    if (belowResolution(samples.base) || belowResolution(samples.fresh)) {
        result.verdict = Verdict::BelowResolution;
        return result;
    }
    if (result.baseRuns < rule.minimumRuns || result.newRuns < rule.minimumRuns) {
        result.verdict = Verdict::TooFewRuns;
        return result;
    }
    result.p = mannWhitneyU(valuesOf(samples.base), valuesOf(samples.fresh)).p;
    const double change = result.changePercent.value_or(0.0);
    if (!(*result.p < rule.alpha && std::fabs(change) >= rule.thresholdPercent)) {
        result.verdict = Verdict::Same;
        return result;
    }
    const bool lowerBetter = result.key.unit == "s";
    result.verdict = (change < 0) == lowerBetter ? Verdict::Faster : Verdict::Slower;
    return result;
}

}  // namespace

Comparison compareRuns(const std::vector<Report>& base, const std::vector<Report>& fresh,
                       const CompareRule& rule)
{
    std::vector<FigureSamples> all;
    for (const Report& run : base)
        for (const Figure& figure : run.figures)
            samplesFor(all, keyOf(run, figure)).base.push_back(figureValue(figure));
    for (const Report& run : fresh)
        for (const Figure& figure : run.figures)
            samplesFor(all, keyOf(run, figure)).fresh.push_back(figureValue(figure));

    Comparison comparison;
    for (const FigureSamples& samples : all) {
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
