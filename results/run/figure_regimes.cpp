// A rate's regime is that of the seconds it divides by: a rate is as trustworthy as its span.
#include "results/run/figure_regimes.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "results/analysis/regime.h"
#include "results/report/figure_catalogue.h"

namespace {

void fillRegimes(std::vector<FigureSummary>& figures, const RunContext& context)
{
    std::map<std::string, const FigureSummary*> seconds;
    for (const FigureSummary& figure : figures) {
        if (figure.kind != nullptr && figure.kind->lowerIsBetter)
            seconds[figure.build + "|" + figure.figure + "|" + figure.recordSize] = &figure;
    }
    for (FigureSummary& figure : figures) {
        const FigureKind* kind = figure.kind;
        const std::string spanName = kind != nullptr && !kind->secondsName.empty() ? kind->secondsName : figure.figure;
        const auto span = seconds.find(figure.build + "|" + spanName + "|" + figure.recordSize);
        std::optional<double> spanSeconds;
        if (span != seconds.end() && span->second->n > 0)
            spanSeconds = span->second->median;
        figure.regime = figureRegime(figure.kind, spanSeconds, context.diskRegime, context.arrayRegime);
    }
}

}  // namespace

std::vector<FigureSummary> summarize(const std::vector<RunAttempt>& attempts, RunContext& context)
{
    std::vector<Report> records;
    for (const RunAttempt& attempt : attempts)
        if (attempt.record)
            records.push_back(*attempt.record);
    for (const Report& record : records)
        if (record.known == Program::Orvane && context.diskRegime.empty())
            context.diskRegime = diskRegime(std::strtod(record.fileMb.c_str(), nullptr),
                                            context.machine.availableMemoryBytes, context.drive.synchronousWrites);
    std::vector<FigureSummary> figures = summarizeFigures(records);
    fillRegimes(figures, context);
    return figures;
}
