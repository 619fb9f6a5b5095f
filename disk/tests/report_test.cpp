// The results block from fixed pass tables, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "disk/report.h"
#include "testing/test_directory.h"

namespace {

// Returns the text of the block and hands the function's own success flag back through written, so
// a test can check both.
std::string blockText(const PassTable& table, const RunSettings& settings, const LocalTime& time, bool* written)
{
    // A temporary stream has no name to clean up; it disappears when it is closed.
    std::FILE* out = std::tmpfile();
    *written = writeResultsBlock(out, table, settings, time);
    return readAndCloseStream(out);
}

// Builds the table of a finished run. Slots come in groups of four per record size: sequential
// write, sequential read, random write, random read.
PassTable tableOf(const double (&elapsedMs)[passSlotCount], int fileSizeMB)
{
    PassTable table;
    const double fileBytes = fileSizeMB * 1048576.0;
    for (int slot = 0; slot < passSlotCount; ++slot) {
        table.slots[slot].elapsedMs = elapsedMs[slot];
        // Sequential slots carry four times the file size and random slots one time. For 10 MB
        // that is 41943040 and 10485760 bytes, so one record size adds up to ten times the file,
        // 102400 KBytes.
        table.slots[slot].byteCount = slot % 4 < 2 ? 4 * fileBytes : fileBytes;
    }
    table.slotIndex = passSlotCount;
    return table;
}

const char* const header =
    "Record Size -->        512       1024      2048      4096      8192     16384\n"
    "-------------------------------------------------------------------------------\n";

// The 512 column takes 7334 ms, so 102400 / 7.334 gives 13962. The 1024 column has no time and
// shows n/a, yet its bytes still count in the overall rate: 614400 KBytes over 123469.239 seconds
// is 4.98, printed as 5, while leaving them out would give 4.
TEST(Report, GoldenWithWideValuesAndAZeroStep)
{
    // Per record size: sequential write, sequential read, random write, random read (ms).
    const double elapsedMs[passSlotCount] = {
        1234, 1000, 2500, 2600,       // 512
        0, 0, 0, 0,                   // 1024: no time at all, no rate
        123456789, 5, 5, 5,           // 2048: seconds wider than their field
        1, 0, 0, 0,                   // 4096: 1 ms, a rate wider than its field
        999, 1001, 1005, 1995,        // 8192
        40, 30, 20, 10,               // 16384
    };
    bool written = false;
    // Month and weekday count from zero, so month 7 is August and weekday 0 is Sunday.
    const std::string text = blockText(tableOf(elapsedMs, 10), RunSettings{'d', 10, 0},
                                       LocalTime{1994, 7, 7, 0, 9, 5, 3}, &written);
    EXPECT_TRUE(written);
    EXPECT_EQ(text, std::string("\nDISK I/O results for 10 MB file on drive D   -   Sun Aug  7 09:05:03 1994\n\n\n"
                                "Total elapsed time excluding overhead was: 123469.24 seconds.\n"
                                "Total transfer rate was:        5 KBytes/sec.\n\n") +
                        header +
                        "Sequential Writes:     1.23      0.00  123456.79      0.00      1.00      0.04\n"
                        "Sequential Reads:      1.00      0.00      0.01      0.00      1.00      0.03\n"
                        "Random Writes:         2.50      0.00      0.01      0.00      1.00      0.02\n"
                        "Random Reads:          2.60      0.00      0.01      0.00      2.00      0.01\n\n"
                        "Total Time(secs.):     7.33      0.00  123456.80      0.00      5.00      0.10\n\n"
                        "Total KBytes/sec:     13962       n/a         1  102400000     20480   1024000\n");
}

// With no elapsed time at all, times print as 0.00 and each rate, including the overall one,
// becomes n/a instead of a division by zero.
TEST(Report, GoldenWhenNoPassTookAMillisecond)
{
    const double elapsedMs[passSlotCount] = {};
    bool written = false;
    const std::string text = blockText(tableOf(elapsedMs, 1), RunSettings{'q', 1, 1},
                                       LocalTime{2026, 0, 1, 4, 0, 0, 0}, &written);
    EXPECT_TRUE(written);
    EXPECT_EQ(text, std::string("\nDISK I/O results for 1 MB file on drive Q   -   Thu Jan  1 00:00:00 2026\n\n\n"
                                "Total elapsed time excluding overhead was:   0.00 seconds.\n"
                                "Total transfer rate was:      n/a KBytes/sec.\n\n") +
                        header +
                        "Sequential Writes:     0.00      0.00      0.00      0.00      0.00      0.00\n"
                        "Sequential Reads:      0.00      0.00      0.00      0.00      0.00      0.00\n"
                        "Random Writes:         0.00      0.00      0.00      0.00      0.00      0.00\n"
                        "Random Reads:          0.00      0.00      0.00      0.00      0.00      0.00\n\n"
                        "Total Time(secs.):     0.00      0.00      0.00      0.00      0.00      0.00\n\n"
                        "Total KBytes/sec:       n/a       n/a       n/a       n/a       n/a       n/a\n");
}

TEST(Report, OverallRateIsSumOverSumNotMeanOfRates)
{
    // One slow record size and five fast ones: the mean of the six rates would be far higher.
    double elapsedMs[passSlotCount];
    // The first record size takes 4 seconds and the other twenty slots 0.2 seconds together, hence
    // 4.2 in total.
    for (int slot = 0; slot < passSlotCount; ++slot)
        elapsedMs[slot] = slot < 4 ? 1000.0 : 10.0;
    // Each record size moves 10 * 2097152 = 20971520 bytes. The rates are 5120 KBytes/sec for the
    // slow size and 512000 for the others, a mean of 427520, while sum over sum gives about 29257.
    const ReportFigures figures = computeReportFigures(tableOf(elapsedMs, 2));
    EXPECT_DOUBLE_EQ(figures.totalSeconds, 4.2);
    EXPECT_DOUBLE_EQ(figures.totalRate, 6 * 20971520.0 / 4.2);
    EXPECT_DOUBLE_EQ(figures.stepKBytesPerSec[0], 20971520.0 / 4.0 / 1024.0);
    EXPECT_DOUBLE_EQ(figures.stepKBytesPerSec[1], 20971520.0 / 0.04 / 1024.0);
}

TEST(Report, FailedWritesAreReported)
{
    // On Linux, writes to this device fail as if the disk were full.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // Without a buffer each write reaches the device at once, so the error shows inside
    // writeResultsBlock and not first at fclose. The call must come before any other use of the
    // stream.
    std::setvbuf(full, nullptr, _IONBF, 0);
    const double elapsedMs[passSlotCount] = {};
    EXPECT_FALSE(writeResultsBlock(full, tableOf(elapsedMs, 1), RunSettings{'d', 1, 1}, LocalTime{}));
    std::fclose(full);
}

}  // namespace
