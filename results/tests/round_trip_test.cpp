// Many tables printed by the real writers of both programs, read back: every figure must come
// back as the writer printed it. The tables are drawn at random (with a fixed seed) over what
// widens fields or empties them: 0 ms passes and tests ("n/a" rates, 0.00 and 0.000 seconds),
// spans of days, every drive letter and file size, both line-end styles.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "results/tests/parse_collect.h"
#include "results/tests/report_samples.h"
#include "system/memory_tests.h"

namespace {

// Draws the writers' inputs, joins 150 printed reports into one text, parses it in one go and
// compares run by run with figures worked out again from the kept inputs. Both sides are compared
// as text, with the expected one formatted here to the decimals the report uses, so rounding is
// tested too. One generator runs through each test, so the second line-end style gets other tables
// than the first, and an added or removed draw changes the samples after it.
std::string fixed(int decimals, double value)
{
    // Room for any double: up to 309 digits before the point, a sign, the point and the two or
    // three decimals used here.
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Gives whole milliseconds, so sums of them stay exact in a double. The ranges aim at different
// widths: 3 ms prints as 0.00 at two decimals and still has a rate, while nearly 4000000000 ms is
// about 46 days.
double drawMs(std::mt19937& random)
{
    switch (random() % 5) {
    case 0:
        return 0.0;
    case 1:
        return static_cast<double>(random() % 10);
    case 2:
        return static_cast<double>(random() % 100000);
    case 3:
        return static_cast<double>(random() % 4000000000u);  // the clock's whole range
    default:
        return static_cast<double>(random() % 5000);
    }
}

// The writer's three inputs, kept so that the expected figures can be computed after parsing.
struct DiskSample {
    PassTable table;
    RunSettings settings;
    LocalTime time;
};

DiskSample drawDisk(std::mt19937& random)
{
    DiskSample sample;
    sample.settings.fileSizeMB = static_cast<std::int32_t>(1 + random() % 10);
    sample.settings.logToFile = 1;
    const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // 52 leaves out the terminating null, the 53rd element of the array.
    sample.settings.driveLetter = letters[random() % 52];
    // Fills in the byte counts that belong to the drawn file size, so the size must be drawn
    // first. The 0 ms times are replaced below.
    sample.table = uniformPassTable(0, sample.settings.fileSizeMB);
    // With 24 passes drawn one by one, a total of exactly zero would hardly ever come up, and the
    // total's "n/a" rate would go untested.
    const bool allZero = random() % 10 == 0;
    for (PassResult& slot : sample.table.slots)
        slot.elapsedMs = allZero ? 0.0 : drawMs(random);
    // Values in braces are evaluated from left to right, so the seed gives the same time with each
    // compiler. Day and month are drawn apart, so a date like 31 February can occur and must come
    // back as printed.
    sample.time = LocalTime{static_cast<int>(1994 + random() % 200), static_cast<int>(random() % 12),
                            static_cast<int>(1 + random() % 31),   static_cast<int>(random() % 7),
                            static_cast<int>(random() % 24),       static_cast<int>(random() % 60),
                            static_cast<int>(random() % 60)};
    return sample;
}

void expectDiskFigures(const DiskSample& sample, const Report& run, int index)
{
    const char* const sizes[] = {"512", "1024", "2048", "4096", "8192", "16384"};
    const char* const passes[] = {"seq_write", "seq_read", "rand_write", "rand_read"};
    const ReportFigures figures = computeReportFigures(sample.table);
    SCOPED_TRACE("disk table " + std::to_string(index));
    // Six sizes with four passes, a total and a rate each make 36, and the overall total and rate
    // make 38.
    ASSERT_EQ(run.figures.size(), 38u);
    EXPECT_EQ(run.program, "orvane");
    EXPECT_EQ(run.fileMb, std::to_string(sample.settings.fileSizeMB));
    const char letter = sample.settings.driveLetter;
    // The report shows the drive as a capital whichever case was set.
    EXPECT_EQ(run.drive, std::string(1, letter >= 'a' ? static_cast<char>(letter - 'a' + 'A') : letter));
    char started[40];
    std::snprintf(started, sizeof started, "%04d-%02d-%02dT%02d:%02d:%02d", sample.time.year, sample.time.month + 1,
                  sample.time.day, sample.time.hour, sample.time.minute, sample.time.second);
    EXPECT_EQ(run.started, started);
    for (int k = 0; k < 6; ++k) {
        for (int kind = 0; kind < 4; ++kind)
            EXPECT_EQ(printedOf(run, passes[kind], sizes[k], "s"),
                      fixed(2, sample.table.slots[4 * k + kind].elapsedMs / 1000.0));
        EXPECT_EQ(printedOf(run, "size_total", sizes[k], "s"), fixed(2, figures.stepSeconds[k]));
        // The rate is missing when the sum is exactly zero, not when it merely prints as 0.00.
        EXPECT_EQ(printedOf(run, "size_rate", sizes[k], "KB/s"),
                  figures.stepSeconds[k] == 0.0 ? "" : fixed(0, figures.stepKBytesPerSec[k]));
    }
    EXPECT_EQ(printedOf(run, "total", "", "s"), fixed(2, figures.totalSeconds));
    // totalRate is in bytes per second, and the report prints KB.
    EXPECT_EQ(printedOf(run, "total_rate", "", "KB/s"),
              figures.totalSeconds == 0.0 ? "" : fixed(0, figures.totalRate / 1024.0));
}

TEST(RoundTrip, DiskBlocksComeBackAsPrinted)
{
    std::mt19937 random(1994);
    for (bool crLf : {false, true}) {
        std::vector<DiskSample> samples;
        std::string log = "ORVANE Version 2.00.06 BETA\nStarting Disk tests...\n";
        for (int index = 0; index < 150; ++index) {
            samples.push_back(drawDisk(random));
            // The reference holds until the next push_back, which may move the elements.
            const DiskSample& sample = samples.back();
            log += diskBlockText(sample.table, sample.settings, sample.time) + std::string(79, '=') + "\n";
        }
        const ParsedText parsed = parsedText(crLf ? withCrLf(log) : log);
        EXPECT_TRUE(parsed.damage.empty()) << parsed.damage.front();
        ASSERT_EQ(parsed.runs.size(), samples.size());
        for (std::size_t index = 0; index < samples.size(); ++index) {
            EXPECT_EQ(parsed.runs[index].block, static_cast<long long>(index + 1));
            expectDiskFigures(samples[index], parsed.runs[index], static_cast<int>(index));
        }
    }
}

// One report's inputs, and whether calibration lines are printed before it.
struct SystemSample {
    SystemTimings timings;
    double runStartMs = 0;
    double runEndMs = 0;
    bool withCalibration = false;
};

void expectSystemFigures(const SystemSample& sample, const Report& run, int index)
{
    SCOPED_TRACE("system report " + std::to_string(index));
    // In the order of timings.entries, which the loop below uses as the index for both.
    const char* const names[] = {"null_loop",     "integer",    "multiply",         "floating_point",
                                 "create_arrays", "copy_array", "random_copy_array"};
    EXPECT_EQ(run.program, "veskar");
    EXPECT_EQ(run.figures.size(), sample.withCalibration ? 21u : 20u);
    double totalMs = 0;
    for (int test = 0; test < 7; ++test) {
        const TestTiming& entry = sample.timings.entries[test];
        const double seconds = entry.elapsedMs / 1000.0;
        // One count of the create test stands for 4096 operations and one of a copy test for 2048;
        // elsewhere it is one operation. At 512 bytes each, a create count comes to 2097152 bytes
        // and a copy count to 1048576.
        const double work = test == CreateArrays ? entry.count * 4096.0 : test > CreateArrays ? entry.count * 2048.0 : entry.count;
        totalMs += entry.elapsedMs;
        EXPECT_EQ(printedOf(run, names[test], "", "s"), fixed(3, seconds)) << names[test];
        EXPECT_EQ(printedOf(run, names[test], "", "op/s"), seconds == 0.0 ? "" : fixed(0, work / seconds));
        if (test >= CreateArrays) {
            EXPECT_EQ(printedOf(run, names[test], "", "B/s"), seconds == 0.0 ? "" : fixed(0, work * 512.0 / seconds));
        }
    }
    EXPECT_EQ(printedOf(run, "total", "", "s"), fixed(3, totalMs / 1000.0));
    EXPECT_EQ(printedOf(run, "elapsed", "", "s"), fixed(3, (sample.runEndMs - sample.runStartMs) / 1000.0));
    EXPECT_EQ(printedOf(run, "calibration", "", "count"), sample.withCalibration ? "1234567" : "<none>");
}

TEST(RoundTrip, SystemReportsComeBackAsPrinted)
{
    std::mt19937 random(1961);
    for (bool crLf : {false, true}) {
        std::vector<SystemSample> samples;
        std::string output;
        for (int index = 0; index < 150; ++index) {
            SystemSample sample;
            setTestCounts(sample.timings);
            // After setTestCounts, which would overwrite it. The smaller count gives narrower
            // rates.
            if (random() % 4 == 0)
                sample.timings.entries[FloatingPoint].count = 1000000;
            for (TestTiming& entry : sample.timings.entries)
                entry.elapsedMs = drawMs(random);
            sample.runStartMs = static_cast<double>(random() % 1000);
            // Drawn apart from the test times, so the elapsed time may be shorter than their
            // total; the two are read as separate figures.
            sample.runEndMs = sample.runStartMs + drawMs(random);
            // Reports without a count often follow one that has it, so a count carried over would
            // show as a 21st figure.
            sample.withCalibration = random() % 2 == 0;
            output += "\nVESKAR Version 2.00.10 BETA\n\nStarting CPU/System tests....\n";
            if (sample.withCalibration)
                output += "Trying to determine floating point test to run, please wait...\n"
                          "In 3 seconds 1234567 tests were completed...\n";
            // The prompt has no line end of its own; the newline that begins the next report's
            // text ends it, and the last one stays open at the end of the input.
            output += systemReportText(sample.timings, sample.runStartMs, sample.runEndMs) + "$ ";
            samples.push_back(sample);
        }
        const ParsedText parsed = parsedText(crLf ? withCrLf(output) : output);
        EXPECT_TRUE(parsed.damage.empty()) << parsed.damage.front();
        ASSERT_EQ(parsed.runs.size(), samples.size());
        for (std::size_t index = 0; index < samples.size(); ++index)
            expectSystemFigures(samples[index], parsed.runs[index], static_cast<int>(index));
    }
}

}  // namespace
