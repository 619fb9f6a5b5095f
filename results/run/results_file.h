// The results file of benchlog run: benchlog's JSON document, whose "runs" every command reads,
// with what only a run knows beside them: the machine's facts, the program builds and their
// flags, every run's ending and resource usage, and per figure its statistics and regime.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/machine_facts.h"
#include "results/analysis/figure_summary.h"
#include "results/run/attempt.h"
#include "results/run/plan.h"

struct RunContext {
    MachineFacts machine;
    DriveFacts drive;
    std::string startedAt;  // local time, ISO 8601 without zone
    int repeat = 0;
    bool interrupted = false;
    std::string diskRegime;   // orvane's regime on this machine
    std::string arrayRegime;  // veskar's memory rows
};

nlohmann::json runDocument(const RunContext& context, const std::vector<PlannedBuild>& builds,
                           const std::vector<RunAttempt>& attempts, const std::vector<FigureSummary>& figures);
