// The recorder's file read back, and veskar's readings placed on its rows: scripted readings of
// known spans against a report that prints them, the ways a run can fail to fit, and one real
// veskar run under the real recorder, whose every row must match its readings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/recorded_readings.h"
#include "bench/veskar_recorded_spans.h"
#include "results/report/text_reader.h"
#include "testing/program_runner.h"
#include "testing/test_directory.h"

namespace {

TEST(RecordedReadings, ReadsTheRecordersFile)
{
    struct FileCase {
        const char* row;
        const char* text;
        // When this is false the file must be refused, and the three fields after it are not
        // compared.
        bool read;
        std::vector<long long> first;
        long long dropped;
        std::vector<long long> last;
    };
    const FileCase cases[] = {
        {"every reading kept", "5\n7\n9\n", true, {5, 7, 9}, 0, {}},
        {"none", "", true, {}, 0, {}},
        {"dropped past the buffer, no ring", "5\n7\ndropped 12\n", true, {5, 7}, 12, {}},
        {"dropped, then the ring's readings", "5\n7\ndropped 12\n40\n41\n", true, {5, 7}, 12, {40, 41}},
        {"a word that is no reading", "5\nfive\n", false, {}, 0, {}},
        {"a count with more after it", "5 6\n", false, {}, 0, {}},
        {"a negative reading", "-5\n", false, {}, 0, {}},
        {"dropped twice", "5\ndropped 2\n7\ndropped 3\n", false, {}, 0, {}},
        {"dropped none, which the recorder never writes", "5\ndropped 0\n7\n", false, {}, 0, {}},
    };
    TestDirectory directory;
    const std::string path = directory.path + "/readings";
    for (const FileCase& row : cases) {
        writeWholeFile(path, row.text);
        const std::optional<RecordedReadings> readings = readRecordedReadings(path);
        // Checked before the contents, because a row refused as expected has nothing left to
        // compare.
        ASSERT_EQ(readings.has_value(), row.read) << row.row;
        if (!readings)
            continue;
        EXPECT_EQ(readings->first, row.first) << row.row;
        EXPECT_EQ(readings->dropped, row.dropped) << row.row;
        EXPECT_EQ(readings->last, row.last) << row.row;
    }
    EXPECT_FALSE(readRecordedReadings(directory.path + "/absent"));
}

TEST(RecordedReadings, FindsAReadingByItsPlaceInTheRun)
{
    // Places 0 to 2 lie in first, 3 to 6 were dropped, and 7 and 8 lie in last. That makes 3 + 4 +
    // 2 = 9 readings, so -1 and 9 are the nearest places outside the run.
    const RecordedReadings readings{{10, 11, 12}, 4, {20, 21}};
    EXPECT_EQ(readingCount(readings), 9);
    const std::vector<std::optional<long long>> expected = {10, 11, 12, std::nullopt, std::nullopt, std::nullopt,
                                                             std::nullopt, 20, 21};
    for (long long place = 0; place < 9; ++place)
        EXPECT_EQ(readingAt(readings, place), expected[static_cast<std::size_t>(place)]) << "place " << place;
    EXPECT_EQ(readingAt(readings, -1), std::nullopt);
    EXPECT_EQ(readingAt(readings, 9), std::nullopt);
}

constexpr long long nsPerMs = 1000000;

// A veskar run of known spans, read as its code reads the clock, and the report it would print.
struct ScriptedRun {
    std::vector<long long> readings;
    Report report;
    // The exact lengths from the nanoseconds, not the whole ticks the report prints. They are
    // appended in test order, so a test's number is its index here and in startPhases.
    std::vector<double> testMs;
    // The part of a millisecond already gone when the test started, from 0 up to but not including
    // 1.
    std::vector<double> startPhases;
    double elapsedMs = 0.0;
};

std::string secondsText(long long ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(ms) / 1000.0);
    return text;
}

// Lays the readings down in a fixed order: one at start-up, the run's start, two for each test
// before the calibration, the calibration's start and its calibrationCount iterations, two for
// each later test, and the run's end. The order matters, since the readings carry no labels and
// are told apart by place alone. calibrationCount must not be zero, as it divides the three
// seconds.
ScriptedRun scriptedRun(int calibrationCount)
{
    ScriptedRun run;
    run.report.program = "veskar";
    long long now = 5 * nsPerMs + 123456;  // the platform's base, at start-up
    // Advances the scripted clock by the given nanoseconds and logs the result, so each call is
    // one clock reading of the program.
    auto read = [&](long long after) {
        now += after;
        run.readings.push_back(now);
        return now;
    };
    read(0);
    const long long runStart = read(40000);
    const long long testNs[] = {75600000, 37100000, 101400000, 51900000, 1500000, 3050000, 4480000};
    auto timed = [&](int test) {
        const long long start = read(20000);
        const long long end = read(testNs[test]);
        run.testMs.push_back(static_cast<double>(end - start) / nsPerMs);
        run.startPhases.push_back(static_cast<double>(start % nsPerMs) / nsPerMs);
        // Each end is cut to whole milliseconds before the subtraction, as a millisecond clock
        // would do it. The first test runs from 5183456 to 80783456 ns: the report prints 80 - 5 =
        // 75 ticks, "0.075", while the true length is 75.6 ms and the start phase 0.183456.
        run.report.figures.push_back({veskarTestName(static_cast<SystemTest>(test)), "",
                                      secondsText(end / nsPerMs - start / nsPerMs), "s"});
    };
    for (int test = NullLoop; test < FloatingPoint; ++test)
        timed(test);
    read(30000);  // the calibration's start
    // The iterations share three seconds evenly: 3 ms each for a count of 1000, 15 ms each for
    // 200.
    for (int iteration = 0; iteration < calibrationCount; ++iteration)
        read(3000 * nsPerMs / calibrationCount);
    for (int test = FloatingPoint; test < systemTestCount; ++test)
        timed(test);
    const long long runEnd = read(400);
    run.elapsedMs = static_cast<double>(runEnd - runStart) / nsPerMs;
    run.report.figures.push_back({"elapsed", "", secondsText(runEnd / nsPerMs - runStart / nsPerMs), "s"});
    // This figure has to stay the last one, because the misfit test removes it with pop_back.
    run.report.figures.push_back({"calibration", "", std::to_string(calibrationCount), "count"});
    return run;
}

// The first and last readings kept, the rest dropped, as the recorder's ring keeps them.
RecordedReadings keptOf(const std::vector<long long>& all, std::size_t first, std::size_t last)
{
    RecordedReadings kept;
    // When the two parts cover the whole run nothing is dropped, and all readings go to first. A
    // recorder file without a "dropped" line is read back in the same form.
    if (first + last >= all.size()) {
        kept.first = all;
        return kept;
    }
    kept.first.assign(all.begin(), all.begin() + static_cast<long>(first));
    kept.last.assign(all.end() - static_cast<long>(last), all.end());
    kept.dropped = static_cast<long long>(all.size() - first - last);
    return kept;
}

TEST(VeskarRecordedSpans, PlacesEveryReadingByTheCalibrationsCount)
{
    const ScriptedRun scripted = scriptedRun(1000);
    // The same run is kept whole, then with nine readings at each end, then with 64. With seven
    // tests, 1000 iterations make 1018 readings, of which the last two forms drop 1000 and 890.
    // The results must not depend on how much was dropped.
    for (const RecordedReadings& readings : {keptOf(scripted.readings, scripted.readings.size(), 0),
                                             keptOf(scripted.readings, 9, 9), keptOf(scripted.readings, 64, 64)}) {
        std::string why;
        const std::optional<VeskarRecordedRun> run = veskarRecordedRun(readings, scripted.report, why);
        ASSERT_TRUE(run) << why;
        for (std::size_t test = NullLoop; test < systemTestCount; ++test) {
            EXPECT_DOUBLE_EQ(run->testMs[test], scripted.testMs[test]) << veskarTestName(static_cast<SystemTest>(test));
            EXPECT_DOUBLE_EQ(run->startPhase[test], scripted.startPhases[test])
                << veskarTestName(static_cast<SystemTest>(test));
        }
        EXPECT_EQ(run->calibrationCount, 1000);
        EXPECT_DOUBLE_EQ(run->elapsedMs, scripted.elapsedMs);
    }
}

TEST(VeskarRecordedSpans, ARunThatDoesNotFitItsReportHasNoTruth)
{
    struct MisfitCase {
        const char* row;
        int change;  // what differs from the scripted run
        // A part of the expected message, so that a run refused for some other reason does not
        // pass for this case.
        const char* why;
    };
    enum { ExtraReading, RowOffByATick, RingTooShort, NoCalibrationCount, ElapsedOff };
    const MisfitCase cases[] = {
        {"one reading more than the count allows", ExtraReading, "read its clock"},
        {"a row printed a tick off its readings", RowOffByATick, "copy_array printed"},
        {"a ring too short for the tests after the calibration", RingTooShort, "too few"},
        {"no calibration count", NoCalibrationCount, "no calibration count"},
        {"an elapsed time off its readings", ElapsedOff, "elapsed"},
    };
    for (const MisfitCase& row : cases) {
        // Built anew for each row, since the changes below alter the report in place.
        ScriptedRun scripted = scriptedRun(200);
        RecordedReadings readings = keptOf(scripted.readings, 9, 9);
        for (Figure& figure : scripted.report.figures) {
            if (row.change == RowOffByATick && figure.name == "copy_array")
                figure.printed = "0.004";
            // The calibration alone takes 3000 ms and the tests come on top of it, so this text
            // cannot fit the readings.
            if (row.change == ElapsedOff && figure.name == "elapsed")
                figure.printed = "3.000";
        }
        // Ten nanoseconds after the last reading, so the order stays intact and only the total is
        // wrong: one reading more than the calibration count accounts for.
        if (row.change == ExtraReading)
            readings.last.push_back(readings.last.back() + 10);
        // The total stays right here, because the four readings taken from the ring are counted as
        // dropped instead.
        if (row.change == RingTooShort)
            readings = keptOf(scripted.readings, 9, 5);
        if (row.change == NoCalibrationCount)
            scripted.report.figures.pop_back();
        std::string why;
        EXPECT_FALSE(veskarRecordedRun(readings, scripted.report, why)) << row.row;
        EXPECT_NE(why.find(row.why), std::string::npos) << row.row << ": " << why;
    }
}

// The mapping against veskar itself: a change of where it reads its clock fails here first.
TEST(VeskarRecordedSpans, ARealRunFitsItsReadings)
{
    TestDirectory directory;
    const std::string path = directory.path + "/readings";
    RunOptions options;
    options.environment = {{"LD_PRELOAD", CLOCK_RECORDER_PATH},
                           {"CLOCK_RECORDER_FILE", path},
                           {"CLOCK_RECORDER_MOST", "64"},
                           {"CLOCK_RECORDER_LAST", "64"},
                           // A sanitized veskar would refuse a library loaded before its runtime.
                           {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}};
    // The recorder writes its file from a destructor as veskar exits, so the readings can be read
    // only after this call, and a run ended by a signal would leave none.
    const ProgramRun ran = runProgram(VESKAR_PATH, options);
    ASSERT_EQ(ran.exitStatus, 0) << describeEnding(ran);
    std::vector<Report> reports;
    ReportParser parser;
    // Damage that the parser reports fails the test by itself, even if a report still comes out.
    startParsing(parser, "veskar", ReportSinks{[&](const Report& run) { reports.push_back(run); },
                                               [&](long long, const std::string& what) { ADD_FAILURE() << what; }});
    parseText(parser, ran.standardOutput);
    // Has to stop the test when it fails, as reports.front() below needs a report to be there.
    ASSERT_EQ(reports.size(), 1u);
    const std::optional<RecordedReadings> readings = readRecordedReadings(path);
    ASSERT_TRUE(readings);
    EXPECT_GT(readings->dropped, 0) << "the calibration reads the clock more often than the two buffers hold";
    std::string why;
    const std::optional<VeskarRecordedRun> run = veskarRecordedRun(*readings, reports.front(), why);
    ASSERT_TRUE(run) << why;
    // The calibration lies within the timed run and lasts three seconds, which sets a floor under
    // the elapsed time however fast the machine is.
    EXPECT_GE(run->elapsedMs, 3000.0);
}

}  // namespace
