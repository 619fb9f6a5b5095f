// The proof that benchlog's estimators recover spans below the clock's step: N unmodified runs of
// orvane (`d 1 0`, in a temporary drive folder) and of veskar, interleaved with M runs under the
// x100 clock magnifier, whose figures show the same spans in hundredths of a millisecond. The
// unmodified runs of both are made under the clock recorder (clock_recorder.so, where built),
// which logs every reading's raw nanoseconds without changing one: two more tables check each
// figure's interval against the recorded lengths of the very runs it was estimated from (veskar's
// readings mapped to its rows by veskar_recorded_spans.h, checked run by run). Per
// figure it prints the estimate recovered from the unmodified runs, the magnified truth (by the
// same estimator, so both estimate the same thing), both 95 % intervals and whether they agree
// (overlap). It builds nothing: it runs the programs beside it in the build's bin folder.
//
// veskar waits three seconds of its own clock for its calibration; magnified throughout, that
// wait shrinks to 30 ms and the tests after it run on a machine in another state. So veskar has
// two magnified series: one magnified from the start, the truth of the tests before the
// calibration and of the total, and one that keeps the clock true until late in the
// calibration, the truth of the floating-point and memory tests after it.
//
// POSIX only: the magnifier is an LD_PRELOAD library, set in this process's environment for the
// magnified runs and removed for the others.
#include <array>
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
#include "bench/veskar_recorded_spans.h"
#include "platform/child_process.h"
#include "results/analysis/estimators.h"
#include "results/analysis/statistics.h"
#include "results/analysis/tick_recovery.h"
#include "results/report/text_reader.h"

namespace {

// The estimate column of a table against a truth: empty for a bound, which has its limits only.
std::string estimateColumn(const Estimate& recovered)
{
    char estimate[32] = "";
    if (recovered.estimator != Estimator::Bound)
        std::snprintf(estimate, sizeof estimate, "%.6g", recovered.estimate);
    return estimate;
}

int magnifierFactor = 100;

const char usage[] =
    "usage: resolution_recovery [--bin DIR] [--orvane N M] [--veskar N M] [--factor F] [--scratch DIR]\n"
    "  N unmodified runs against M runs under the clock magnifier (F, default x100), interleaved, per\n"
    "  program; 0 0 leaves a program out, N 0 checks it against the recorder alone (defaults:\n"
    "  orvane 240 60, veskar 60 20: about five minutes here). Status 0 when every figure agrees\n"
    "  and holds its recorded truth, 1 when one does not, 2 when the programs could not be run.\n";

struct Series {
    std::vector<Report> plain;
    std::vector<RecordedReadings> recorded;  // each plain run's clock readings, in ns, under the recorder
    std::vector<Report> magnified;
    std::vector<Report> magnifiedLate;  // veskar's, magnified only from late in the calibration
};

// Where the late magnification starts: this long before the calibration would end unmagnified,
// so it waits all but this of its three real seconds.
constexpr double lateMarginMs = 100.0;

// The real milliseconds from a veskar start to late in its calibration, from the plain runs so
// far: the median of the three tests before it, then three seconds less the margin. Process
// start-up and the messages before the first test only move the switch earlier into the wait.
long lateStartMs(const std::vector<Report>& plain)
{
    std::vector<double> before;
    for (const Report& run : plain) {
        double sum = 0;
        for (const char* name : {"null_loop", "integer", "multiply"})
            if (const std::optional<SpanTicks> span = spanTicksOf(run, *findFigureKind(Program::Veskar, name, "", "s")))
                sum += span->low;
        before.push_back(sum);
    }
    return std::lround((before.empty() ? 0.0 : medianOf(before)) + 3000.0 - lateMarginMs);
}

// veskar's tests after the calibration: those the catalogue says start on its tick or after it
// (the total, which holds the tests before it too, is not one of them).
bool afterCalibration(const FigureKind& kind)
{
    const FigureKind* seconds = spanSecondsOf(kind);
    return kind.program == Program::Veskar && kind.group != FigureGroup::SystemWhole && seconds != nullptr &&
           seconds->startPhase != ClockPhase::Random;
}

bool parsedRun(const std::string& text, Program program, std::vector<Report>& into)
{
    bool damaged = false;
    std::size_t found = 0;
    ReportParser parser;
    startParsing(parser, "run",
                 ReportSinks{[&](const Report& run) {
                                 if (run.program == programName(program)) {
                                     into.push_back(run);
                                     ++found;
                                 }
                             },
                             [&](long long, const std::string&) { damaged = true; }});
    parseText(parser, text);
    return found == 1 && !damaged;
}

// What the recorder keeps of a run: orvane's 49 readings whole, and of veskar's, whose
// calibration reads the clock tens of millions of times, those before the calibration's loop
// and after it (veskar_recorded_spans.h). Kept small, so the buffers stay out of the caches the
// memory tests use.
constexpr const char* recorderFirstReadings = "256";
constexpr const char* recorderLastReadings = "256";

// Spreads the magnified runs evenly among the plain ones, so a drift of the machine falls on both.
// With late, each magnified run is followed by one magnified late (veskar).
// With a recorder, the plain runs are made under it (it changes no reading), and each run's raw
// readings are kept beside its report: the truth of the very runs the estimate comes from.
bool runSeries(const std::string& program, const std::vector<std::string>& arguments, Program kind, int plain,
               int magnified, bool late, const std::string& magnifier, Series& series, const std::string& recorder = "",
               const std::string& recordedPath = "")
{
    const int total = plain + magnified;
    for (int run = 0; run < total; ++run) {
        const bool magnify = (run + 1) * magnified / total > run * magnified / total;
        for (int turn = 0; turn < (magnify && late ? 2 : 1); ++turn) {
            if (magnify) {
                setenv("LD_PRELOAD", magnifier.c_str(), 1);
                setenv("CLOCK_MAGNIFIER_FACTOR", std::to_string(magnifierFactor).c_str(), 1);
                if (turn == 1)
                    setenv("CLOCK_MAGNIFIER_AFTER_MS", std::to_string(lateStartMs(series.plain)).c_str(), 1);
            } else if (!recorder.empty()) {
                setenv("LD_PRELOAD", recorder.c_str(), 1);
                setenv("CLOCK_RECORDER_FILE", recordedPath.c_str(), 1);
                setenv("CLOCK_RECORDER_MOST", recorderFirstReadings, 1);
                setenv("CLOCK_RECORDER_LAST", recorderLastReadings, 1);
                unlink(recordedPath.c_str());
            }
            const ChildEnding ending = runChild(program, arguments);
            unsetenv("LD_PRELOAD");
            unsetenv("CLOCK_RECORDER_FILE");
            unsetenv("CLOCK_RECORDER_MOST");
            unsetenv("CLOCK_RECORDER_LAST");
            unsetenv("CLOCK_MAGNIFIER_FACTOR");
            unsetenv("CLOCK_MAGNIFIER_AFTER_MS");
            if (interruptionSignal() != 0) {
                std::fprintf(stderr, "resolution_recovery: interrupted\n");
                return false;
            }
            if (!ending.started || ending.exitStatus != 0) {
                std::fprintf(stderr, "resolution_recovery: %s did not run: %s%s\n", program.c_str(),
                             ending.startError.c_str(), ending.standardError.c_str());
                return false;
            }
            std::vector<Report>& into = !magnify ? series.plain : turn == 0 ? series.magnified : series.magnifiedLate;
            if (!parsedRun(ending.standardOutput, kind, into)) {
                std::fprintf(stderr, "resolution_recovery: %s printed no report benchlog reads\n", program.c_str());
                return false;
            }
            if (!magnify && !recorder.empty())
                series.recorded.push_back(readRecordedReadings(recordedPath).value_or(RecordedReadings{}));
        }
        if ((run + 1) % 20 == 0 || run + 1 == total)
            std::fprintf(stderr, "  %s: %d of %d runs\n", std::string(programName(kind)).c_str(), run + 1, total);
    }
    return true;
}

struct Side {
    std::vector<SpanTicks> spans;
    std::vector<double> works;
};

Side sideOf(const std::vector<Report>& runs, const FigureKind& kind)
{
    Side side;
    for (const Report& run : runs) {
        if (const std::optional<SpanTicks> span = spanTicksOf(run, kind))
            side.spans.push_back(*span);
        if (const std::optional<double> work = rateWorkOf(run, kind))
            side.works.push_back(*work);
    }
    return side;
}

Estimate byEstimator(Estimator estimator, const std::vector<SpanTicks>& spans)
{
    std::vector<double> ticks;
    for (const SpanTicks& span : spans)
        ticks.push_back(span.low);
    if (estimator == Estimator::Median)
        return medianOfTicks(ticks);
    if (estimator == Estimator::MeanTicks)
        return meanOfTicks(ticks);
    return boundOfTicks(spans);
}

Estimate scaled(Estimate ticks, double by)
{
    ticks.estimate /= by;
    ticks.ciLow /= by;
    ticks.ciHigh /= by;
    ticks.ticksPerRun /= by;
    return ticks;
}

std::string labelOf(const FigureKind& kind)
{
    return kind.recordSize.empty() ? kind.name : kind.name + " " + kind.recordSize;
}

// Returns the number of figures compared and counts those that agree.
int printTable(Program program, const Series& series, int& agreeing)
{
    int compared = 0;
    for (const FigureKind& kind : figureCatalogue(program)) {
        // veskar's elapsed time holds its three-second calibration, timed by the clock itself:
        // magnified, it lasts a hundredth as long, so it is no span both series share.
        if (kind.group == FigureGroup::Calibration || kind.name == "elapsed")
            continue;
        const Side plain = sideOf(series.plain, kind);
        const bool late = afterCalibration(kind) && !series.magnifiedLate.empty();
        const Side magnified = sideOf(late ? series.magnifiedLate : series.magnified, kind);
        const bool rate = kind.seconds != nullptr;
        if (plain.spans.empty() || magnified.spans.empty() || (rate && (plain.works.empty() || magnified.works.empty())))
            continue;
        const Estimate recoveredTicks = estimateTicks(plain.spans);
        const Estimate truthTicks = scaled(byEstimator(recoveredTicks.estimator, magnified.spans), magnifierFactor);
        const double work = rate ? plain.works.front() : 0.0;
        const Estimate recovered = inFigureUnit(recoveredTicks, kind, work);
        const Estimate truth = inFigureUnit(truthTicks, kind, rate ? magnified.works.front() : 0.0);
        // veskar's work comes from its rate times its seconds, which a long magnified span
        // rounds to within a few operations in a hundred million.
        const bool sameWork = !rate || std::fabs(magnified.works.front() - work) <= 1e-6 * work;
        const bool agree = sameWork && recovered.ciLow <= truth.ciHigh && truth.ciLow <= recovered.ciHigh;
        ++compared;
        agreeing += agree;
        std::printf("%-7s %-20s %-5s %-10s %8.2f  %11.6g (%11.6g..%-11.6g)  %11.6g (%11.6g..%-11.6g)  %s\n",
                    std::string(programName(program)).c_str(), (labelOf(kind) + (late ? "*" : "")).c_str(), kind.unit.c_str(),
                    std::string(estimatorName(recovered.estimator)).c_str(), recoveredTicks.ticksPerRun,
                    recovered.estimate, recovered.ciLow, recovered.ciHigh, truth.estimate, truth.ciLow, truth.ciHigh,
                    agree ? "yes" : sameWork ? "NO" : "NO (work differs)");
    }
    return compared;
}

// orvane's figures against the recorded lengths of the plain runs themselves: the first reading
// is the program's start, then two per pass. Each seconds figure's passes: a single pass, a
// record size's four, or all 24. Returns the figures compared and counts those held.
int printRecorded(const Series& series, int& held)
{
    constexpr int passKindCount = 4;
    constexpr int recordSizeStepCount = 6;
    constexpr int passSlotCount = passKindCount * recordSizeStepCount;
    constexpr std::size_t readingsPerRun = 1 + 2 * passSlotCount;
    for (const RecordedReadings& readings : series.recorded)
        if (readingCount(readings) != static_cast<long long>(readingsPerRun) || readings.first.size() != readingsPerRun) {
            std::printf("recorded: a run read its clock %lld times where orvane reads it %zu: no recorded truth\n",
                        readingCount(readings), readingsPerRun);
            return 0;
        }
    if (series.recorded.empty() || series.recorded.size() != series.plain.size())
        return 0;
    const char* sizes[] = {"512", "1024", "2048", "4096", "8192", "16384"};
    int compared = 0;
    std::printf("\norvane's recovered figures against the recorded lengths of the same %zu runs (clock_recorder.so)\n",
                series.recorded.size());
    std::printf("%-20s %-10s %8s  %-37s  %12s  %s\n", "figure", "estimator", "ticks", "recovered (95 %, ms)",
                "recorded ms", "held");
    for (const FigureKind& kind : figureCatalogue(Program::Orvane)) {
        if (kind.seconds != nullptr)
            continue;
        int first = 0;
        int count = passSlotCount;
        if (!kind.recordSize.empty()) {
            int step = 0;
            while (step < recordSizeStepCount && kind.recordSize != sizes[step])
                ++step;
            first = passKindCount * step;
            count = passKindCount;
            for (int pass = 0; pass < passKindCount; ++pass)
                if (kind.name == std::array<const char*, 4>{"seq_write", "seq_read", "rand_write", "rand_read"}[pass]) {
                    first += pass;
                    count = 1;
                }
        }
        double truth = 0.0;
        for (const RecordedReadings& run : series.recorded)
            for (int pass = first; pass < first + count; ++pass)
                truth += static_cast<double>(run.first[static_cast<std::size_t>(2 + 2 * pass)] -
                                             run.first[static_cast<std::size_t>(1 + 2 * pass)]) /
                         1e6 / static_cast<double>(series.recorded.size());
        const Side plain = sideOf(series.plain, kind);
        if (plain.spans.size() != series.recorded.size())
            continue;
        const Estimate recovered = estimateTicks(plain.spans);
        const bool holds = recovered.ciLow <= truth && truth <= recovered.ciHigh;
        ++compared;
        held += holds;
        const std::string estimate = estimateColumn(recovered);
        std::printf("%-20s %-10s %8.2f  %11s (%11.6g..%-11.6g)  %12.6g  %s\n", labelOf(kind).c_str(),
                    std::string(estimatorName(recovered.estimator)).c_str(), recovered.ticksPerRun, estimate.c_str(),
                    recovered.ciLow, recovered.ciHigh, truth, holds ? "yes" : "NO");
    }
    return compared;
}

// Where in their millisecond a span's starts fell over the runs: mean and standard deviation of
// the phase (0 to 1). A random phase gives about 0.5 and 0.29; a start just after a tick, a
// mean near 0 and a small spread.
std::string phaseText(const std::vector<double>& phases)
{
    if (phases.empty())
        return "";
    double mean = 0.0;
    for (double phase : phases)
        mean += phase / static_cast<double>(phases.size());
    double squares = 0.0;
    for (double phase : phases)
        squares += (phase - mean) * (phase - mean);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f +- %.2f", mean, std::sqrt(squares / static_cast<double>(phases.size())));
    return text;
}

// veskar's figures against the recorded lengths of its plain runs themselves, each run's readings
// mapped to its rows by veskarRecordedRun, which checks every row against what the run printed.
// Every figure of the report but the calibration's count, whose truth the mapping itself checks:
// the elapsed time too, which magnified runs cannot give. Returns the figures compared and counts
// those held.
int printRecordedVeskar(const Series& series, int& held, bool& unmapped)
{
    if (series.recorded.empty() || series.recorded.size() != series.plain.size())
        return 0;
    std::vector<VeskarRecordedRun> runs;
    for (std::size_t at = 0; at < series.plain.size(); ++at) {
        std::string why;
        const std::optional<VeskarRecordedRun> run = veskarRecordedRun(series.recorded[at], series.plain[at], why);
        if (!run) {
            std::printf("\nrecorded: veskar's run %zu does not fit its readings (%s): no recorded truth\n", at + 1,
                        why.c_str());
            unmapped = true;
            return 0;
        }
        runs.push_back(*run);
    }
    std::printf("\nveskar's recovered figures against the recorded lengths of the same %zu runs (clock_recorder.so);\n"
                "every run's printed rows matched its readings, and its calibration count placed them\n",
                runs.size());
    std::printf("%-20s %-5s %-10s %8s  %-37s  %12s  %-12s  %s\n", "figure", "unit", "estimator", "ticks",
                "recovered (95 %)", "recorded", "start phase", "held");
    int compared = 0;
    for (const FigureKind& kind : figureCatalogue(Program::Veskar)) {
        const std::string secondsName = kind.seconds == nullptr ? kind.name : kind.seconds->name;
        std::vector<double> lengthsMs;
        std::vector<double> phases;
        for (const VeskarRecordedRun& run : runs) {
            if (secondsName == "elapsed") {
                lengthsMs.push_back(run.elapsedMs);
                phases.push_back(run.runStartPhase);
                continue;
            }
            double length = 0.0;
            for (int test = NullLoop; test < systemTestCount; ++test)
                if (secondsName == "total" || secondsName == veskarTestName(static_cast<SystemTest>(test))) {
                    length += run.testMs[static_cast<std::size_t>(test)];
                    if (secondsName != "total")
                        phases.push_back(run.startPhase[static_cast<std::size_t>(test)]);
                }
            if (secondsName == "total")
                phases.push_back(run.startPhase[NullLoop]);
            lengthsMs.push_back(length);
        }
        const Side plain = sideOf(series.plain, kind);
        const bool rate = kind.seconds != nullptr;
        if (plain.spans.size() != runs.size() || (rate && plain.works.empty()))
            continue;
        double meanMs = 0.0;
        for (double length : lengthsMs)
            meanMs += length / static_cast<double>(lengthsMs.size());
        const double work = rate ? plain.works.front() : 0.0;
        const double truth = rate ? work / (meanMs / 1000.0) : meanMs / 1000.0;
        const Estimate recovered = inFigureUnit(estimateTicks(plain.spans), kind, work);
        const bool holds = recovered.ciLow <= truth && truth <= recovered.ciHigh;
        ++compared;
        held += holds;
        const std::string estimate = estimateColumn(recovered);
        std::printf("%-20s %-5s %-10s %8.2f  %11s (%11.6g..%-11.6g)  %12.6g  %-12s  %s\n", kind.name.c_str(),
                    kind.unit.c_str(), std::string(estimatorName(recovered.estimator)).c_str(), recovered.ticksPerRun,
                    estimate.c_str(), recovered.ciLow, recovered.ciHigh, truth, rate ? "" : phaseText(phases).c_str(),
                    holds ? "yes" : "NO");
    }
    return compared;
}

std::string folderOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, static_cast<std::size_t>(slash - path)) : std::string(".");
}

}  // namespace

int main(int argc, char** argv)
{
    std::string bin = folderOf(argv[0]);
    std::string scratch = "/tmp";
    int orvanePlain = 240, orvaneMagnified = 60, veskarPlain = 60, veskarMagnified = 20;
    for (int at = 1; at < argc; ++at) {
        const std::string option = argv[at];
        auto count = [&](int& into) {
            if (at + 1 >= argc)
                return false;
            char* end = nullptr;
            const long value = std::strtol(argv[++at], &end, 10);
            if (*end != '\0' || value < 0 || value > 100000)
                return false;
            into = static_cast<int>(value);
            return true;
        };
        bool understood = true;
        if (option == "--bin" && at + 1 < argc)
            bin = argv[++at];
        else if (option == "--scratch" && at + 1 < argc)
            scratch = argv[++at];
        else if (option == "--orvane")
            understood = count(orvanePlain) && count(orvaneMagnified);
        else if (option == "--veskar")
            understood = count(veskarPlain) && count(veskarMagnified);
        else if (option == "--factor")
            understood = count(magnifierFactor) && magnifierFactor >= 2;
        else
            understood = false;
        if (!understood) {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    const std::string magnifier = bin + "/clock_magnifier.so";
    if (access(magnifier.c_str(), R_OK) != 0 || access((bin + "/orvane").c_str(), X_OK) != 0 ||
        access((bin + "/veskar").c_str(), X_OK) != 0) {
        std::fprintf(stderr, "resolution_recovery: no orvane, veskar and clock_magnifier.so in %s\n", bin.c_str());
        return 2;
    }
    std::string drives = scratch + "/resolution-recovery-XXXXXX";
    if (mkdtemp(drives.data()) == nullptr || mkdir((drives + "/d").c_str(), 0700) != 0) {
        std::fprintf(stderr, "resolution_recovery: cannot make a drive folder in %s\n", scratch.c_str());
        return 2;
    }
    setenv("ORVANE_DRIVES", drives.c_str(), 1);
    // Ctrl-C goes to the running program, which cleans up its scratch file; then the drive
    // folder is removed here and the table left out.
    installInterruptForwarding();

    Series orvane;
    Series veskar;
    std::fprintf(stderr, "orvane d 1 0: %d runs against %d magnified x%d; veskar: %d against %d\n", orvanePlain,
                 orvaneMagnified, magnifierFactor, veskarPlain, veskarMagnified);
    const std::string recorder = bin + "/clock_recorder.so";
    const std::string recordedPath = drives + "/readings.txt";
    const bool ran = runSeries(bin + "/orvane", {"d", "1", "0"}, Program::Orvane, orvanePlain, orvaneMagnified,
                               false, magnifier, orvane, access(recorder.c_str(), R_OK) == 0 ? recorder : "",
                               recordedPath) &&
                     runSeries(bin + "/veskar", {}, Program::Veskar, veskarPlain, veskarMagnified, true, magnifier, veskar,
                               access(recorder.c_str(), R_OK) == 0 ? recorder : "", recordedPath);
    // A series of no runs on either side is left out of the table.
    unlink(recordedPath.c_str());
    rmdir((drives + "/d").c_str());
    rmdir(drives.c_str());
    if (!ran)
        return interruptionSignal() != 0 ? statusForInterruption(interruptionSignal()) : 2;

    std::printf("orvane d 1 0: %d runs against %d under the clock magnifier (x%d); veskar: %d against %d\n",
                orvanePlain, orvaneMagnified, magnifierFactor, veskarPlain, veskarMagnified);
    const std::string truthHeading = "magnified x" + std::to_string(magnifierFactor) + " (95 %)";
    std::printf("%-7s %-20s %-5s %-10s %8s  %-37s  %-37s  %s\n", "program", "figure", "unit", "estimator", "ticks",
                "recovered (95 %)", truthHeading.c_str(), "agree");
    int agreeing = 0;
    const int compared = printTable(Program::Orvane, orvane, agreeing) + printTable(Program::Veskar, veskar, agreeing);
    std::printf("%d of %d figures agree (their intervals overlap)\n", agreeing, compared);
    if (!veskar.magnifiedLate.empty()) {
        // The switch must fall inside the calibration: the null loop before it read true, the
        // floating-point test after it magnified.
        auto medianTicks = [&](const char* name) {
            std::vector<double> ticks;
            for (const SpanTicks& span : sideOf(veskar.magnifiedLate, *findFigureKind(Program::Veskar, name, "", "s")).spans)
                ticks.push_back(span.low);
            return medianOf(ticks);
        };
        std::printf("*: the truth of %zu veskar runs magnified from %.0f ms before their calibration would end "
                    "(in them the null loop read %.0f ms, unmagnified, and floating point %.0f ms)\n",
                    veskar.magnifiedLate.size(), lateMarginMs, medianTicks("null_loop"), medianTicks("floating_point"));
    }
    int held = 0;
    // Runs whose readings do not fit their reports are a proof missing, not one passed.
    bool unmapped = false;
    const int recordedFigures = printRecorded(orvane, held) + printRecordedVeskar(veskar, held, unmapped);
    if (recordedFigures > 0)
        std::printf("%d of %d intervals hold the recorded mean of their own runs\n", held, recordedFigures);
    return agreeing == compared && held == recordedFigures && !unmapped ? 0 : 1;
}
