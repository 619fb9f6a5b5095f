// The results file of benchlog run: benchlog's JSON document, whose "runs" every command reads,
// with what only a run knows beside them: the machine's facts, the program builds and their
// flags, every run's ending and resource usage, and per figure its statistics and regime.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/contention_facts.h"
#include "platform/machine_facts.h"
#include "results/analysis/figure_summary.h"
#include "results/formats/json.h"
#include "results/report/utf8_text.h"
#include "results/run/attempt.h"
#include "results/run/figure_estimates.h"
#include "results/run/plan.h"
#include "results/run/stopping_rule.h"

// What --precision asked and got.
struct PrecisionRecord {
    double targetPercent = 0.0;
    double maxSeconds = 0.0;
    int rounds = 0;
    bool reached = false;
    StopReason stopped = StopReason::None;  // what ended the rounds
};

struct RunContext {
    MachineFacts machine;
    DriveFacts drive;
    std::optional<ContentionFacts> contention;  // none where the system was not asked
    std::string startedAt;  // local time, ISO 8601 without zone
    int repeat = 0;
    bool interrupted = false;
    std::string diskRegime;   // orvane's regime on this machine
    std::string arrayRegime;  // veskar's memory rows
    std::string size;         // the file size the run asked orvane for, "1" to "10" or ":"
    std::optional<PrecisionRecord> precision;  // none without --precision
};

// Keys in the order written, as benchlog(1) lists them.
// Each statistics entry carries its figure's estimate and interval from estimates, where it has one.
JsonValue runDocument(const RunContext& context, const std::vector<PlannedBuild>& builds,
                      const std::vector<RunAttempt>& attempts, const std::vector<FigureSummary>& figures,
                      const std::vector<FigureEstimate>& estimates);

// The document as the file holds it. Text from outside (paths, messages, a host name) need not
// be UTF-8, which JSON requires: a byte that is not part of a UTF-8 character is recorded as the
// character of its own number (U+0080 to U+00FF, as Latin-1 reads it), so nothing aborts the
// write and a Latin-1 name reads as it was meant: utf8Text, the policy every reader and writer
// of benchlog shares.
std::string resultsText(const JsonValue& document);
