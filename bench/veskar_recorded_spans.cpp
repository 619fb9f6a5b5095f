// The places of veskar's readings follow its code (system/veskar_main.cpp, processor_tests.cpp,
// fp_calibration.h, memory_tests.cpp, platform/posix_clock.cpp); a change there shows here as
// runs whose printed rows no longer match the readings, never as a wrong truth.
#include "bench/veskar_recorded_spans.h"

#include <cmath>

#include "results/report/figure_table.h"

namespace {

constexpr long long nsPerTick = 1000000;

// Before the calibration's loop: the platform's base, the run's start, the three tests' start
// and end, the calibration's start.
constexpr long long programStartPlace = 0;
constexpr long long runStartPlace = 1;
constexpr int testsBeforeCalibration = FloatingPoint;
constexpr long long calibrationStartPlace = runStartPlace + 1 + 2 * testsBeforeCalibration;
constexpr long long readingsBeforeLoop = calibrationStartPlace + 1;
// After it: the floating-point test and the memory tests, start and end, and the run's end.
constexpr long long readingsAfterLoop = 2 * (systemTestCount - testsBeforeCalibration) + 1;

// The clock's millisecond of a reading, as the program's clock counts it (whole milliseconds).
long long tickOf(long long ns) { return ns / nsPerTick; }

double phaseOf(long long ns) { return static_cast<double>(ns % nsPerTick) / static_cast<double>(nsPerTick); }

// The printed value of a figure, none where the report lacks it or printed n/a.
std::optional<double> printedValue(const Report& report, const std::string& name, const std::string& unit)
{
    for (const Figure& figure : report.figures)
        if (figure.name == name && figure.recordSize.empty() && figure.unit == unit)
            return figureValue(figure);
    return std::nullopt;
}

// A seconds row printed in whole milliseconds, as a count of them.
std::optional<long long> printedTicks(const Report& report, const std::string& name)
{
    const std::optional<double> seconds = printedValue(report, name, "s");
    if (!seconds)
        return std::nullopt;
    return std::llround(*seconds * 1000.0);
}

}  // namespace

std::string veskarTestName(SystemTest test)
{
    for (const FigureRow& row : figure_table::veskarRows)
        if (row.part == test && std::string(row.unit) == "s")
            return row.name;
    return "";
}

std::optional<VeskarRecordedRun> veskarRecordedRun(const RecordedReadings& readings, const Report& report,
                                                   std::string& why)
{
    const std::optional<double> calibration =
        printedValue(report, figure_table::calibrationRow.name, figure_table::calibrationRow.unit);
    if (!calibration || *calibration < 1) {
        why = "the report shows no calibration count";
        return std::nullopt;
    }
    VeskarRecordedRun run;
    run.calibrationCount = std::llround(*calibration);
    const long long expected = readingsBeforeLoop + run.calibrationCount + readingsAfterLoop;
    if (readingCount(readings) != expected) {
        why = "the run read its clock " + std::to_string(readingCount(readings)) + " times where a calibration of " +
              std::to_string(run.calibrationCount) + " makes veskar read it " + std::to_string(expected);
        return std::nullopt;
    }
    const long long afterLoop = readingsBeforeLoop + run.calibrationCount;
    auto placeOf = [&](int test, bool end) {
        const long long first = test < testsBeforeCalibration ? runStartPlace + 1 : afterLoop;
        const int within = test < testsBeforeCalibration ? test : test - testsBeforeCalibration;
        return first + 2 * within + (end ? 1 : 0);
    };
    const long long runEndPlace = expected - 1;
    const char* tooFew = "the recorder kept too few of the first or last readings (CLOCK_RECORDER_MOST, CLOCK_RECORDER_LAST)";
    if (!readingAt(readings, programStartPlace) || !readingAt(readings, runStartPlace) ||
        !readingAt(readings, runEndPlace)) {
        why = tooFew;
        return std::nullopt;
    }
    for (int test = NullLoop; test < systemTestCount; ++test) {
        const std::string name = veskarTestName(static_cast<SystemTest>(test));
        const std::optional<long long> startReading = readingAt(readings, placeOf(test, false));
        const std::optional<long long> endReading = readingAt(readings, placeOf(test, true));
        if (!startReading || !endReading) {
            why = tooFew;
            return std::nullopt;
        }
        const long long start = *startReading;
        const long long end = *endReading;
        const std::optional<long long> printed = printedTicks(report, name);
        if (!printed || *printed != tickOf(end) - tickOf(start)) {
            why = name + " printed " + (printed ? std::to_string(*printed) : std::string("nothing")) +
                  " ms where its readings lie " + std::to_string(tickOf(end) - tickOf(start)) + " ticks apart";
            return std::nullopt;
        }
        run.testMs[static_cast<std::size_t>(test)] = static_cast<double>(end - start) / static_cast<double>(nsPerTick);
        run.startPhase[static_cast<std::size_t>(test)] = phaseOf(start);
    }
    const long long runStart = *readingAt(readings, runStartPlace);
    const long long runEnd = *readingAt(readings, runEndPlace);
    const std::optional<long long> elapsed = printedTicks(report, "elapsed");
    if (!elapsed || *elapsed != tickOf(runEnd) - tickOf(runStart)) {
        why = "the elapsed time does not match the run's start and end readings";
        return std::nullopt;
    }
    run.elapsedMs = static_cast<double>(runEnd - runStart) / static_cast<double>(nsPerTick);
    run.runStartPhase = phaseOf(runStart);
    return run;
}
