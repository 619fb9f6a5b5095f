// benchlog run --precision's reading of the figures: whether every recoverable figure of every
// build has a 95 % interval within the asked share of its estimate (what the stopping rule looks
// at), and the note at the end on the figures that did not get there and those with bounds only.
#pragma once

#include <string>
#include <vector>

#include "results/run/attempt.h"
#include "results/run/figure_estimates.h"
#include "results/run/plan.h"
#include "results/run/stopping_rule.h"

// The look at the runs so far that the stopping rule takes on the rounds it names.
PrecisionJudgement judgePrecision(const std::vector<PlannedBuild>& builds, const std::vector<RunAttempt>& attempts,
                                  const PrecisionTarget& target);

// The note printed after the summary: whether the rule claimed the target, and if not why (both
// as the rule's answer says) and which figures were not within with the precision they reached;
// then the figures that only have bounds. rounds and seconds are only told. In 100 columns.
std::string precisionNote(const std::vector<FigureEstimate>& estimates, const std::vector<PlannedBuild>& builds,
                          const PrecisionTarget& target, const StopAnswer& answer, int rounds, double seconds);

// Every recoverable figure of every build within the target; false when some build has none.
// Whether that claims the target is the stopping rule's to say.
bool everyFigureWithin(const std::vector<FigureEstimate>& estimates, const std::vector<PlannedBuild>& builds,
                      const PrecisionTarget& target);
