// The estimators against the truth of the very runs they estimate: `orvane d 1 0` run with the
// clock recorder preloaded (clock_recorder.so), which logs the raw nanoseconds of every reading of
// the program's millisecond clock. orvane reads it once at start and twice per pass, so each
// pass's true length, and the phase of the millisecond at which it started, are known exactly.
//
// It prints, in series of N runs (default 20 series of 20):
//   - where within its millisecond each pass started (the phase), in tenths: the random-phase
//     assumption every estimate of few ticks rests on;
//   - per record size's four passes and for the whole run: the mean bias of the readings against
//     the recorded lengths (ticks), and how many series' 95 % intervals, as benchlog run makes
//     them from the printed reports alone, held the mean of the recorded lengths of their runs.
// POSIX only, as the recorder is an LD_PRELOAD library. Exit status 0 when every figure's
// intervals held in at least 90 % of series, 1 when not, 2 when the programs could not be run.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/recorded_readings.h"
#include "platform/child_process.h"
#include "results/analysis/estimators.h"
#include "results/analysis/tick_recovery.h"
#include "results/report/text_reader.h"

namespace {

const char usage[] = "usage: recorded_truth [--bin DIR] [--scratch DIR] [--series K] [--runs N]\n";

// One run: its report and the raw readings of its clock.
struct RecordedRun {
    Report report;
    std::vector<long long> readingsNs;
};

bool parsedRun(const std::string& text, Report& into)
{
    bool damaged = false;
    std::size_t found = 0;
    ReportParser parser;
    startParsing(parser, "run",
                 ReportSinks{[&](const Report& run) {
                                 if (run.program == "orvane") {
                                     into = run;
                                     ++found;
                                 }
                             },
                             [&](long long, const std::string&) { damaged = true; }});
    parseText(parser, text);
    return found == 1 && !damaged;
}

// The run's readings, all of them; none where the recorder dropped some or wrote no file.
std::vector<long long> readingsIn(const std::string& path)
{
    const std::optional<RecordedReadings> readings = readRecordedReadings(path);
    if (!readings || readings->dropped > 0 || !readings->last.empty())
        return {};
    return readings->first;
}

std::string folderOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, static_cast<std::size_t>(slash - path)) : std::string(".");
}

constexpr int passes = 24;
constexpr double nsPerTick = 1e6;

// The pass's start and end readings: the first reading is the program's start.
long long startOf(const RecordedRun& run, int pass) { return run.readingsNs[static_cast<std::size_t>(1 + 2 * pass)]; }
long long endOf(const RecordedRun& run, int pass) { return run.readingsNs[static_cast<std::size_t>(2 + 2 * pass)]; }

// A figure of the report and the passes whose lengths it adds up.
struct RecordedFigure {
    std::string label;
    const FigureKind* kind;
    int firstPass;
    int passCount;
};

}  // namespace

int main(int argc, char** argv)
{
    std::string bin = folderOf(argv[0]);
    std::string scratch = "/tmp";
    long series = 20;
    long runsPerSeries = 20;
    for (int at = 1; at < argc; ++at) {
        const std::string option = argv[at];
        auto count = [&](long& into) {
            if (at + 1 >= argc)
                return false;
            char* end = nullptr;
            into = std::strtol(argv[++at], &end, 10);
            return *end == '\0' && into >= 2 && into <= 100000;
        };
        bool understood = true;
        if (option == "--bin" && at + 1 < argc)
            bin = argv[++at];
        else if (option == "--scratch" && at + 1 < argc)
            scratch = argv[++at];
        else if (option == "--series")
            understood = count(series);
        else if (option == "--runs")
            understood = count(runsPerSeries);
        else
            understood = false;
        if (!understood) {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    const std::string recorder = bin + "/clock_recorder.so";
    if (access(recorder.c_str(), R_OK) != 0 || access((bin + "/orvane").c_str(), X_OK) != 0) {
        std::fprintf(stderr, "recorded_truth: no orvane and clock_recorder.so in %s\n", bin.c_str());
        return 2;
    }
    std::string drives = scratch + "/recorded-truth-XXXXXX";
    if (mkdtemp(drives.data()) == nullptr || mkdir((drives + "/d").c_str(), 0700) != 0) {
        std::fprintf(stderr, "recorded_truth: cannot make a drive folder in %s\n", scratch.c_str());
        return 2;
    }
    const std::string readingsPath = drives + "/readings.txt";
    setenv("ORVANE_DRIVES", drives.c_str(), 1);
    installInterruptForwarding();

    std::vector<RecordedFigure> figures;
    const char* sizes[] = {"512", "1024", "2048", "4096", "8192", "16384"};
    for (int step = 0; step < 6; ++step)
        figures.push_back({std::string("size_total ") + sizes[step], findFigureKind(Program::Orvane, "size_total", sizes[step], "s"),
                           4 * step, 4});
    figures.push_back({"total", findFigureKind(Program::Orvane, "total", "", "s"), 0, passes});

    int phaseTenths[10] = {};
    int phases = 0;
    std::vector<int> held(figures.size(), 0);
    std::vector<double> biasSum(figures.size(), 0.0);
    std::vector<double> biasSquares(figures.size(), 0.0);
    std::vector<double> meanTicks(figures.size(), 0.0);
    long runsDone = 0;
    bool ran = true;
    for (long s = 0; s < series && ran; ++s) {
        std::vector<RecordedRun> runs;
        for (long r = 0; r < runsPerSeries; ++r) {
            setenv("LD_PRELOAD", recorder.c_str(), 1);
            setenv("CLOCK_RECORDER_FILE", readingsPath.c_str(), 1);
            const ChildEnding ending = runChild(bin + "/orvane", {"d", "1", "0"});
            unsetenv("LD_PRELOAD");
            unsetenv("CLOCK_RECORDER_FILE");
            RecordedRun run;
            if (interruptionSignal() != 0 || !ending.started || ending.exitStatus != 0 ||
                !parsedRun(ending.standardOutput, run.report)) {
                std::fprintf(stderr, "recorded_truth: orvane did not run and report%s\n",
                             interruptionSignal() != 0 ? " (interrupted)" : "");
                ran = false;
                break;
            }
            run.readingsNs = readingsIn(readingsPath);
            if (run.readingsNs.size() != 1 + 2 * passes) {
                std::fprintf(stderr, "recorded_truth: %zu clock readings where orvane takes %d\n",
                             run.readingsNs.size(), 1 + 2 * passes);
                ran = false;
                break;
            }
            for (int pass = 0; pass < passes; ++pass) {
                const double phase = std::fmod(static_cast<double>(startOf(run, pass)), nsPerTick) / nsPerTick;
                ++phaseTenths[std::min(9, static_cast<int>(phase * 10))];
                ++phases;
            }
            runs.push_back(run);
            ++runsDone;
        }
        if (!ran)
            break;
        for (std::size_t f = 0; f < figures.size(); ++f) {
            std::vector<SpanTicks> spans;
            double truth = 0.0;
            for (const RecordedRun& run : runs) {
                const std::optional<SpanTicks> span = spanTicksOf(run.report, *figures[f].kind);
                double length = 0.0;
                for (int pass = figures[f].firstPass; pass < figures[f].firstPass + figures[f].passCount; ++pass)
                    length += static_cast<double>(endOf(run, pass) - startOf(run, pass)) / nsPerTick;
                truth += length / static_cast<double>(runs.size());
                if (span) {
                    spans.push_back(*span);
                    biasSum[f] += span->low - length;
                    biasSquares[f] += (span->low - length) * (span->low - length);
                }
            }
            const Estimate estimate = estimateTicks(spans);
            held[f] += estimate.ciLow <= truth && truth <= estimate.ciHigh;
            meanTicks[f] += truth / static_cast<double>(series);
        }
        std::fprintf(stderr, "  %ld of %ld series\n", s + 1, series);
    }
    unlink(readingsPath.c_str());
    rmdir((drives + "/d").c_str());
    rmdir(drives.c_str());
    if (!ran)
        return interruptionSignal() != 0 ? statusForInterruption(interruptionSignal()) : 2;

    std::printf("orvane d 1 0 under the clock recorder: %ld series of %ld runs\n", series, runsPerSeries);
    std::printf("phase of the passes' starts within their millisecond, by tenths (%d starts):\n ", phases);
    for (int tenth = 0; tenth < 10; ++tenth)
        std::printf(" %4.1f%%", 100.0 * phaseTenths[tenth] / phases);
    std::printf("\n%-18s %8s %22s %14s\n", "figure", "ticks", "bias (ticks, +-2 se)", "intervals held");
    bool allHeld = true;
    for (std::size_t f = 0; f < figures.size(); ++f) {
        const double n = static_cast<double>(runsDone);
        const double bias = biasSum[f] / n;
        const double se = std::sqrt(std::max(0.0, biasSquares[f] / n - bias * bias) / n);
        std::printf("%-18s %8.2f %+10.3f +- %-9.3f %6d of %ld\n", figures[f].label.c_str(), meanTicks[f], bias, 2 * se,
                    held[f], series);
        allHeld = allHeld && held[f] >= 0.9 * static_cast<double>(series);
    }
    return allHeld ? 0 : 1;
}
