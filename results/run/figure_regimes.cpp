// A rate's regime is that of the seconds it divides by: a rate is as trustworthy as its span.
#include "results/run/figure_regimes.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "results/analysis/regime.h"
#include "results/report/figure_catalogue.h"

namespace {

void fillRegimes(std::vector<FigureSummary>& figures, const RunContext& context)
{
    // A build's figures are a few dozen: the seconds of each are looked for among them.
    const auto secondsOf = [&](const std::string& build, const FigureKind* seconds) -> const FigureSummary* {
        for (const FigureSummary& figure : figures)
            if (seconds != nullptr && figure.build == build && figure.kind == seconds)
                return &figure;
        return nullptr;
    };
    for (FigureSummary& figure : figures) {
        const FigureSummary* span = secondsOf(figure.build, figure.kind != nullptr ? spanSecondsOf(*figure.kind) : nullptr);
        std::optional<double> spanSeconds;
        if (span != nullptr && span->n > 0)
            spanSeconds = span->median;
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
