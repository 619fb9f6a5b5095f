// benchlog run: runs the chosen builds interleaved, shows progress between the runs, and at the
// end (also after an interruption) writes the results file and prints the summary. The loop
// takes everything it asks of the system (the child runner, the clock, the machine's facts, the
// program search, its two output streams) from a RunSystem, so tests hand it a fake one.
#pragma once

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/contention_facts.h"
#include "platform/machine_facts.h"
#include "results/report/message_sink.h"
#include "results/run/attempt.h"
#include "results/run/plan.h"
#include "results/run/run_limits.h"
#include "results/run/stopping_rule.h"

struct RunRequest {
    int repeat = defaultRepeat;  // 1 to maximumRepeat
    std::string drive{defaultDrive};  // an ASCII letter, perhaps with a colon; orvane is given the letter
    std::string size{defaultSize};    // the file size in MB, "1" to "10", or ":" for 10
    std::vector<std::string> programs{std::begin(defaultPrograms), std::end(defaultPrograms)};
    std::vector<std::string> builds;  // overrides programs: exactly these builds
    // "" for a new benchlog-HOST-YYYYmmdd-HHMMSS.json (-2, -3... when taken) in the current folder;
    // "-" for standard output, the summary and every message then going to standard error.
    std::string outputPath;
    bool wide = false;                // the summary with minimum and maximum as well
    // --precision: rounds until every recoverable figure's 95 % interval is within this share of
    // its estimate (in %), or maxSeconds are spent; repeat is then not used. 0: repeat rounds.
    double precisionPercent = 0.0;
    double maxSeconds = defaultMaxSeconds;
    // --html: given the results file's text once it is saved, and where it went ("" for standard
    // output), writes the page of it; false where the page could not be written (the callee has
    // said why). None: no page.
    std::function<bool(const std::string& resultsText, const std::string& savedPath)> writePage;
};

struct RunSystem {
    std::function<std::string(const std::string& buildName)> findProgram;  // "" when found nowhere
    std::function<MachineFacts()> machineFacts;
    std::function<DriveFacts(const std::string& directory)> driveFacts;
    // Sampled before the first run and after the last; either may be empty: no such facts.
    std::function<ContentionSample()> sampleContention;
    std::function<ContentionFacts(const ContentionSample& before, const ContentionSample& after)> contentionBetween;
    std::function<std::string(char driveLetter)> driveDirectory;  // "" when the letter names none
    std::function<LocalTime()> localTime;
    std::function<double()> secondsNow;  // a monotonic clock
    std::function<ChildEnding(const std::string& path, const std::vector<std::string>& arguments)> runChild;
    std::function<int()> interruptionSignal;  // 0 until an interruption came
    // After an interrupted orvane: remove the scratch file it may have left, unless another
    // run holds the drive.
    std::function<void(char driveLetter)> tidyDrive;
    // Messages on standard error, "benchlog run: " before each; the progress bar and a summary
    // that goes to standard error are written through messages.write as they are.
    MessageSink messages;
    // Standard output; false with errno when the write failed.
    std::function<bool(const std::string& text)> writeOutput;
    bool diagnosticsOnTerminal = false;
    // Where the results go when the output path cannot take them at the end, in this order, as a
    // new file named like the default one.
    std::vector<std::string> fallbackFolders;
};

// The system itself; interrupts are forwarded to the children from this call on.
RunSystem platformRunSystem();

enum class RunEnding {
    AllReported,        // every run reported
    SomeFailed,         // a run failed; it is recorded with its status and message
    Refused,            // nothing was run: a build not found, an output that cannot be written
    ResultsNotWritten,  // the runs were made, but the output path failed; they went elsewhere
    SummaryNotWritten,  // the results were saved, but standard output lost the summary
    NothingSaved,       // the output path, every fallback folder and standard output failed
    Interrupted,        // a signal stopped the run; what was collected is written
};

struct RunOutcome {
    RunEnding ending = RunEnding::AllReported;
    int signalNumber = 0;  // for Interrupted
    bool pageFailed = false;  // writePage was asked for and failed
};

RunOutcome runBenchmarks(const RunRequest& request, const RunSystem& system);

// The same with the stopping rule made by ruleFor once the builds are planned: the request's own
// (stoppingRuleFor) in the product, a fake one where a test pins what the loop asks of it.
using StoppingRuleFor = std::function<StoppingRule(const RunRequest& request, const std::vector<PlannedBuild>& builds)>;
RunOutcome runBenchmarks(const RunRequest& request, const RunSystem& system, const StoppingRuleFor& ruleFor);

// The size argument orvane is given: it reads only the first character, so 10 MB is ":".
std::string orvaneSizeArgument(const std::string& size);
