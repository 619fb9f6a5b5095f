// The report from fixed timings, compared byte for byte: field widths that widen, the memory
// rows' byte rates, the total of the short floating-point test, and rows measured at 0 ms.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "system/system_report.h"
#include "testing/test_directory.h"

namespace {

// Sends the report through a real stream and returns its text. If no temporary file can be had,
// the placeholder equals no expected report, so the row fails with a readable difference instead
// of writing to a null stream.
std::string reportOf(const SystemTimings& timings, double runStartMs, double runEndMs)
{
    std::FILE* file = std::tmpfile();
    if (file == nullptr)
        return "(no temporary file)";
    writeSystemReport(file, timings, runStartMs, runEndMs);
    return readAndCloseStream(file);
}

// The array is taken by reference so that its length is part of the type; its values stand in
// SystemTest order, which the loop below relies on.
SystemTimings timingsOf(const double (&elapsedMs)[systemTestCount], std::int32_t floatingPointCount)
{
    SystemTimings timings;
    setTestCounts(timings);
    // This has to follow setTestCounts, which stores 50000000 here and would overwrite the row's
    // own count.
    timings.entries[FloatingPoint].count = floatingPointCount;
    for (int test = 0; test < systemTestCount; ++test)
        timings.entries[test].elapsedMs = elapsedMs[test];
    return timings;
}

struct ReportCase {
    const char* row;
    double elapsedMs[systemTestCount];
    std::int32_t floatingPointCount;
    // The two clock readings feed only the line with the whole run's time and need not agree with
    // the tests' sum: the typical row shows 3.290 seconds for the run and 0.260 for its tests.
    double runStartMs;
    double runEndMs;
    const char* expected;
};

// In the first row, 81920 creates per second over 2.5 seconds are 204800 operations, credited with
// 512 bytes each. Its total divides 401614400 operations by 127.332 seconds, giving 3154073; the
// integer test's 100000000 operations count there even though it measured 0 ms. Field widths are
// minimums, so 123.456 and the ten-digit rates push the rest of their line to the right and lose
// no digits.
const ReportCase reportCases[] = {
    {"short floating-point test, a 2.5-second create, widened fields, one row at 0 ms",
     {1234, 0, 94, 47, 2500, 1, 123456},
     1000000,
     12,
     130345,
     "\nTotal elapsed time including overhead was: 130.333 seconds.\n\n"
     "\n\n                      seconds   operations/second\n"
     "----------------------------------------------------------------------\n"
     "Null loop:              1.234 \t   162074554\n"
     "Integer:                0.000 \t        n/a\n"
     "Multiply:               0.094 \t   1063829787\n"
     "Floating point:         0.047 \t   21276596\n"
     "Create arrays:          2.500 \t      81920 \t 41943040 Bytes/s\n"
     "Copy array:             0.001 \t   204800000 \t 104857600000 Bytes/s\n"
     "Random copy array:     123.456 \t       1659 \t   849352 Bytes/s\n"
     "\n\n   Total:              127.332 \t    3154073\n"},
    {"every test at 0 ms",
     {0, 0, 0, 0, 0, 0, 0},
     50000000,
     5,
     5,
     "\nTotal elapsed time including overhead was:  0.000 seconds.\n\n"
     "\n\n                      seconds   operations/second\n"
     "----------------------------------------------------------------------\n"
     "Null loop:              0.000 \t        n/a\n"
     "Integer:                0.000 \t        n/a\n"
     "Multiply:               0.000 \t        n/a\n"
     "Floating point:         0.000 \t        n/a\n"
     "Create arrays:          0.000 \t        n/a \t      n/a Bytes/s\n"
     "Copy array:             0.000 \t        n/a \t      n/a Bytes/s\n"
     "Random copy array:      0.000 \t        n/a \t      n/a Bytes/s\n"
     "\n\n   Total:               0.000 \t        n/a\n"},
    {"a typical run with the full floating-point test",
     {71, 33, 94, 47, 3, 4, 8},
     50000000,
     0,
     3290,
     "\nTotal elapsed time including overhead was:  3.290 seconds.\n\n"
     "\n\n                      seconds   operations/second\n"
     "----------------------------------------------------------------------\n"
     "Null loop:              0.071 \t   2816901408\n"
     "Integer:                0.033 \t   3030303030\n"
     "Multiply:               0.094 \t   1063829787\n"
     "Floating point:         0.047 \t   1063829787\n"
     "Create arrays:          0.003 \t   68266667 \t 34952533333 Bytes/s\n"
     "Copy array:             0.004 \t   51200000 \t 26214400000 Bytes/s\n"
     "Random copy array:      0.008 \t   25600000 \t 13107200000 Bytes/s\n"
     "\n\n   Total:               0.260 \t   1733132308\n"},
};

TEST(SystemReport, MatchesTheGoldenText)
{
    for (const ReportCase& row : reportCases) {
        const SystemTimings timings = timingsOf(row.elapsedMs, row.floatingPointCount);
        // The left side is a std::string, so characters are compared, not pointers, and a row that
        // differs does not keep the later ones from running.
        EXPECT_EQ(reportOf(timings, row.runStartMs, row.runEndMs), row.expected) << row.row;
    }
}

}  // namespace
