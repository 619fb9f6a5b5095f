// Per build and figure over the runs so far: the point estimate and 95 % interval of
// analysis/estimators.h, and the precision that interval gives (its half-width as a share of the
// estimate). The results file records them, and --precision decides by them when to stop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "results/analysis/estimators.h"
#include "results/run/attempt.h"
#include "results/run/plan.h"

struct FigureEstimate {
    std::string build;               // the build name, as a FigureSummary names it
    const FigureKind* kind = nullptr;
    bool recoverable = false;        // the reports fix its span in whole ticks (no bound)
    std::optional<Estimate> value;   // in the figure's unit; none for a rate of a span of 0 ticks
    double precisionPercent = 0.0;   // half the interval over the estimate, in %; infinite for none
};

enum class EstimatesOf { Everything, RecoverableOnly };

// Every figure of the catalogue that some reported run of the build printed, build by build in
// the planned order, each build's figures in the catalogue's order. The calibration count, not a
// span, has none.
std::vector<FigureEstimate> estimateFigures(const std::vector<PlannedBuild>& builds,
                                            const std::vector<RunAttempt>& attempts, EstimatesOf which);

// Half the interval over the estimate, in %: infinite when the estimate is 0 or an end is
// unbounded, so a figure that has no interval yet never counts as precise.
double precisionPercentOf(const Estimate& estimate);

// The entry of one statistics row, none when the figure has no estimate.
const FigureEstimate* findEstimate(const std::vector<FigureEstimate>& estimates, const std::string& build,
                                   const FigureKind* figure);
