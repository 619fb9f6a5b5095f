// Regime labels: the cache level that holds veskar's arrays, page cache or device for orvane (or
// the drive for the writes and the page cache for the reads, on a drive with synchronous writes),
// and the clock's resolution, each a table of machines and spans.
#include <gtest/gtest.h>

#include "results/analysis/regime.h"

namespace {

// The rows name a figure as a person would, by its program and name: the first of the program's
// figures so named (the seconds, where a rate shares their name), or the calibration's count.
const FigureKind* kindNamed(const char* program, const std::string& figure)
{
    const std::optional<Program> known = programNamed(program);
    if (!known)
        return nullptr;
    for (const FigureKind& kind : figureCatalogue(*known))
        if (kind.name == figure)
            return &kind;
    return findFigureKind(*known, figure, "", "count");
}

struct ArrayCase {
    const char* machine;
    std::vector<CacheLevel> caches;
    const char* expected;
};

TEST(ArrayRegime, IsTheSmallestDataCacheThatHoldsBothArrays)
{
    const ArrayCase cases[] = {
        {"2 MB L2 holds exactly both", {{1, "Data", 49152}, {2, "Unified", 2097152}, {3, "Unified", 33554432}}, "L2"},
        {"512 KB L2, 16 MB L3", {{1, "Data", 32768}, {1, "Instruction", 32768}, {2, "Unified", 524288}, {3, "Unified", 16777216}}, "L3"},
        {"an instruction cache does not count", {{1, "Data", 32768}, {2, "Instruction", 4194304}, {3, "Unified", 8388608}}, "L3"},
        {"just short of 2 MB everywhere", {{1, "Data", 32768}, {2, "Unified", 1048576}, {3, "Unified", 2097151}}, "memory"},
        {"levels listed out of order", {{3, "Unified", 8388608}, {2, "Unified", 4194304}}, "L2"},
        {"no caches named", {}, ""},
    };
    for (const ArrayCase& row : cases)
        EXPECT_EQ(arrayRegime(row.caches), row.expected) << row.machine;
}

struct DiskCase {
    const char* machine;
    double fileMegabytes;
    long long availableBytes;
    std::optional<bool> synchronousWrites;
    const char* expected;
};

TEST(DiskRegime, IsThePageCacheWhileTheFileFitsInFreeMemoryAndWritesAreNotSynchronous)
{
    const DiskCase cases[] = {
        {"fits with room", 10, 11 * 1048576LL, false, "page cache"},
        {"fits exactly", 10, 10 * 1048576LL, false, "page cache"},
        {"one byte too many", 10, 10 * 1048576LL - 1, false, "device"},
        {"free memory unknown", 10, -1, false, ""},
        {"synchronous writes unknown, as on Windows", 10, 11 * 1048576LL, std::nullopt, "page cache"},
        {"mounted -o sync, the file fits", 10, 11 * 1048576LL, true, "writes: drive, reads: page cache"},
        {"mounted -o sync, the file does not fit", 10, 10 * 1048576LL - 1, true, "device"},
        {"mounted -o sync, free memory unknown", 10, -1, true, ""},
    };
    for (const DiskCase& row : cases)
        EXPECT_EQ(diskRegime(row.fileMegabytes, row.availableBytes, row.synchronousWrites), row.expected)
            << row.machine;
    EXPECT_EQ(std::string(synchronousWritesRegime), std::string(writesToDriveRegime) + ", " + readsFromPageCacheRegime);
}

struct PassCase {
    const char* figure;
    double seconds;
    const char* expected;
};

TEST(FigureRegime, OnADriveWithSynchronousWritesEachKindOfPassHasItsOwn)
{
    const PassCase cases[] = {
        {"seq_write", 0.50, "writes: drive"},
        {"rand_write", 0.50, "writes: drive"},
        {"seq_read", 0.50, "reads: page cache"},
        {"rand_read", 0.50, "reads: page cache"},
        // Both kinds of pass in one span: no single regime, as for veskar's total.
        {"size_total", 0.50, ""},
        {"size_rate", 0.50, ""},
        {"total", 3.00, ""},
        {"total_rate", 3.00, ""},
        // Too short for the clock, whatever reached the drive.
        {"seq_read", 0.01, "below resolution"},
    };
    for (const PassCase& row : cases)
        EXPECT_EQ(figureRegime(kindNamed("orvane", row.figure), row.seconds, synchronousWritesRegime, "L2"), row.expected)
            << row.figure << " " << row.seconds;
    // Without synchronous writes every pass has the run's label.
    for (const char* run : {pageCacheRegime, deviceRegime}) {
        for (const PassCase& row : cases) {
            if (row.seconds > 0.1) {
                EXPECT_EQ(figureRegime(kindNamed("orvane", row.figure), row.seconds, run, "L2"), run) << row.figure << " " << run;
            }
        }
    }
}

struct SpanCase {
    const char* program;
    const char* figure;
    double seconds;
    const char* expected;
};

TEST(FigureRegime, SpansShorterThanThreeTicksAreBelowResolution)
{
    const SpanCase cases[] = {
        {"orvane", "seq_write", 0.00, "below resolution"},
        {"orvane", "seq_write", 0.02, "below resolution"},  // two printed steps of 0.01 s
        {"orvane", "seq_write", 0.03, "page cache"},
        {"orvane", "size_rate", 0.50, "page cache"},
        {"orvane", "size_rate", 0.02, "below resolution"},  // a rate: the seconds it divides by
        {"orvane", "total_rate", 0.02, "below resolution"},
        {"veskar", "copy_array", 0.002, "below resolution"},
        {"veskar", "calibration", 3.0, ""},
        {"nobody", "seq_write", 1.0, ""},
        {"veskar", "null_loop", 0.002, "below resolution"},
        {"veskar", "null_loop", 0.003, "core"},
        {"veskar", "copy_array", 0.004, "L2"},
        {"veskar", "copy_array", 0.0, "below resolution"},
        {"veskar", "total", 0.3, ""},
        {"veskar", "elapsed", 3.3, ""},
    };
    for (const SpanCase& row : cases)
        EXPECT_EQ(figureRegime(kindNamed(row.program, row.figure), row.seconds, pageCacheRegime, "L2"), row.expected)
            << row.program << " " << row.figure << " " << row.seconds;
}

}  // namespace
