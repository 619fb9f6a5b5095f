// A finished child made a recorded run: its report parsed, its failure named, its text let go.
#pragma once

#include <optional>

#include "results/run/attempt.h"
#include "results/run/plan.h"
#include "results/run/session.h"

// What the finished child reported, or why it did not. None for a child that an interruption
// kept from starting at all: there is no run to record. After an interrupted orvane the drive
// is tidied of the scratch file it may have left.
std::optional<RunAttempt> settled(RunAttempt attempt, const PlannedBuild& build, const RunRequest& request,
                                  const RunSystem& system);
