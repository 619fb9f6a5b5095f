// benchlog run: runs orvane and veskar repeatedly and records the figures with the machine's
// facts and the regime of every figure. The options are checked here, before anything runs.
#include <memory>
#include <string>
#include <vector>

#include "platform/replacement_file.h"
#include "results/chart/chart_input.h"
#include "results/chart/series_from_reports.h"
#include "results/chart/svg_chart.h"
#include "results/commands/command.h"
#include "results/page/page_file.h"
#include "results/page/run_page.h"
#include "results/report/message_sink.h"
#include "results/run/run_limits.h"
#include "results/run/session.h"
#include "results/run/stopping_rule.h"

namespace {

const MessageSink runMessages = commandMessages("run");

// CLI11 puts the option's name before each message; the words follow command.h's checks.
CLI::Validator driveLetter()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            // "d:" as Windows writes a drive is taken too; orvane is given the letter alone.
            const bool letter = (text.size() == 1 || (text.size() == 2 && text[1] == ':')) &&
                                ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'));
            return letter ? "" : "'" + text + "' is not a drive letter, a to z";
        },
        "LETTER");
}

// orvane reads only the first character of its size: "10" would run 1 MB. benchlog takes the
// size in megabytes and hands orvane its own character for it.
CLI::Validator fileSize()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            for (const char* size : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", ":"})
                if (text == size)
                    return "";
            return "'" + text + "' is not a file size in MB from 1 to 10 (or : for 10)";
        },
        "1..10");
}

// --html: the page of the results just saved, made from their text as plot makes it of the file.
bool writeRunPage(const std::string& path, const std::string& resultsText, const std::string& savedPath)
{
    RunRecord record;
    ChartInput input;
    std::string problem;
    const std::string name = savedPath.empty() ? "standard output" : savedPath;
    if (readRunRecord(name, resultsText, record, problem)) {
        readChartText(name, resultsText, input);
        const std::vector<ChartInput> inputs{input};
        const std::string title = defaultChartTitle(inputs);
        const ChartData data = chartDataFrom(inputs, title);
        const std::string chart = data.disk.empty() && data.system.empty() ? "" : svgChart(data);
        if (writePageFile(path, runPage({record}, chart, title), problem))
            return true;
    }
    say(runMessages, "cannot write " + path + " (--html): " + problem);
    return false;
}

std::string defaultProgramList()
{
    std::string list;
    for (const std::string_view program : defaultPrograms)
        list += (list.empty() ? "" : ",") + std::string(program);
    return list;
}

int exitStatusOf(const RunOutcome& outcome)
{
    switch (outcome.ending) {
    case RunEnding::AllReported:
        return outcome.pageFailed ? exitNotWritten : exitAllRead;
    case RunEnding::SomeFailed:
        return outcome.pageFailed ? exitNotWritten : exitRunFailed;
    case RunEnding::Refused:
        return exitBadInput;
    case RunEnding::ResultsNotWritten:
    case RunEnding::SummaryNotWritten:
        return exitNotWritten;
    case RunEnding::NothingSaved:
        return exitNothingSaved;
    case RunEnding::Interrupted:
        return statusForInterruption(outcome.signalNumber);
    }
    return exitBadInput;
}

}  // namespace

void addRunCommand(CLI::App& app, CommandOutcome& outcome)
{
    CLI::App* command = app.add_subcommand(
        "run", "Run the benchmarks repeatedly, interleaved, with the machine's facts");
    auto request = std::make_shared<RunRequest>();
    CLI::Option* repeat =
        command->add_option("--repeat", request->repeat, "Runs of each build, 1 to " + std::to_string(maximumRepeat) + " (default " +
                                                         std::to_string(defaultRepeat) + ")")
            ->check(wholeNumberWithin(1, maximumRepeat));
    // Finer than a tenth of a percent no figure gets in an hour: the median's own half-tick
    // leeway is 1 % at 50 ticks.
    CLI::Option* precision =
        command
            ->add_option("--precision", request->precisionPercent,
                         "Rounds until every recoverable figure's 95 % interval is within\n"
                         "PERCENT % of its estimate")
            ->type_name("PERCENT")
            ->check(numberWithin(0.1, 100))
            ->excludes(repeat);
    // At most a day: beyond it the cap of rounds ends a run anyway, and a typo of seconds for
    // minutes should not keep a machine busy for weeks.
    command
        ->add_option("--max-time", request->maxSeconds,
                     "With --precision: start no round that would end after SECONDS\n(default " +
                         std::to_string(defaultMaxSeconds) + ")")
        ->type_name("SECONDS")
        ->check(numberWithin(1, 86400))
        ->needs(precision);
    command->add_option("--drive", request->drive, "orvane's drive letter (default " + std::string(defaultDrive) + ")")
        ->check(driveLetter());
    command
        ->add_option("--size", request->size,
                     "orvane's file size in MB, 1 to 10, or : for 10 (default " + std::string(defaultSize) + ")")
        ->check(fileSize());
    command->add_option("--programs", request->programs, "Programs to run (default " + defaultProgramList() + ")")
        ->delimiter(',')
        ->check(CLI::IsMember({"orvane", "veskar"}));
    command->add_option("--builds", request->builds, "Builds to run instead, e.g. orvane,orvane-v3")->delimiter(',');
    command->add_option("-o,--output", request->outputPath,
                        "Results file, - for standard output\n"
                        "(default benchlog-HOST-YYYYmmdd-HHMMSS.json here)");
    auto htmlPath = std::make_shared<std::string>();
    command->add_option("--html", *htmlPath, "Also write the results as one self-contained page to this file");
    command->add_flag("--wide", request->wide, "After the estimates, the medians, quartiles and range of what the\n"
                      "reports printed (126 columns)");
    command->footer(
        "Programs are taken from benchlog's own directory, then from PATH. orvane runs in console mode\n"
        "(orvane DRIVE SIZE 0), so no ORVANE.LOG is written; ORVANE_DRIVES passes through.\n"
        "--precision judges from round " + std::to_string(precisionMinimumRounds) + " on, claims the target from round " +
            std::to_string(precisionClaimRounds) + " on\n(fewer runs miss a slow run in fifty too often), and runs at most " +
            std::to_string(maximumRepeat) + " rounds.\n"
        "With -o -, the results document is standard output, and the summary and every message go\n"
        "to standard error. A default name that is taken gets -2, -3... before .json.\n"
        "--html writes the page after the summary, of the results as saved (plot FILE -o page.html\n"
        "makes the same page later).\n"
        "Exit status: 0 all runs reported, 1 a run failed, 2 usage, or the results file, the\n"
        "summary or the page could not be written (when the runs are done, they are saved as a new\n"
        "file in the temporary or current folder instead, or else on standard output, and that is said),\n"
        "3 the runs are done but nothing could save them, 128+n after signal n (130 Ctrl-C,\n"
        "129 SIGHUP, 131 SIGQUIT, 141 SIGPIPE, 143 SIGTERM).");
    command->callback([request, htmlPath, &outcome] {
        if (!htmlPath->empty()) {
            if (*htmlPath == request->outputPath || *htmlPath == "-" ||
                (!request->outputPath.empty() && sameExistingFile(*htmlPath, request->outputPath))) {
                say(runMessages, "--html " + *htmlPath + " names the results file (or standard output)");
                outcome.exitStatus = exitBadInput;
                return;
            }
            request->writePage = [path = *htmlPath](const std::string& text, const std::string& saved) {
                return writeRunPage(path, text, saved);
            };
        }
        outcome.exitStatus = exitStatusOf(runBenchmarks(*request, platformRunSystem()));
    });
}
