// Tick recovery against the real writers: pass tables and test timings of known whole
// milliseconds are printed by orvane's and veskar's own report code, read back, and every span
// must come back as its true tick count where the report fixes it, and within its limits always.
#include <gtest/gtest.h>

#include <string>

#include "results/analysis/tick_recovery.h"
#include "results/tests/parse_collect.h"
#include "results/tests/report_samples.h"

namespace {

// Pass milliseconds of slot 4 x step + kind from a rule, credited as orvane credits them.
PassTable passTableOf(int fileSizeMB, double (*passMs)(int slot))
{
    PassTable table = uniformPassTable(0, fileSizeMB);
    for (int slot = 0; slot < passSlotCount; ++slot)
        table.slots[slot].elapsedMs = passMs(slot);
    return table;
}

Report parsedDiskRun(const PassTable& table, int fileSizeMB)
{
    const ParsedText parsed =
        parsedText(diskBlockText(table, RunSettings{'d', fileSizeMB, 1}, LocalTime{2026, 11, 24, 4, 6, 0, 0}));
    EXPECT_EQ(parsed.runs.size(), 1u);
    return parsed.runs.empty() ? Report{} : parsed.runs[0];
}

const FigureKind& kindOf(Program program, const char* name, const std::string& recordSize, const char* unit)
{
    const FigureKind* kind = findFigureKind(program, name, recordSize, unit);
    EXPECT_NE(kind, nullptr) << name << " " << recordSize << " " << unit;
    static const FigureKind none;
    return kind ? *kind : none;
}

struct DiskCase {
    const char* row;
    int fileSizeMB;
    double (*passMs)(int slot);
    // A rate printed to the KB/s tells every tick apart while K x 1000 / ms^2 (K the KB credited)
    // stays above one: up to about 24.8 s for all passes of a 10 MB run. Beyond, only limits.
    bool totalWhole = true;
};

const DiskCase diskCases[] = {
    {"every pass a few ms, 1 MB", 1, [](int slot) { return static_cast<double>(slot % 7 + 1); }},
    {"passes of 0 and 1 ms, 10 MB", 10, [](int slot) { return static_cast<double>(slot % 2); }},
    {"all passes 0 ms: rates n/a", 2, [](int) { return 0.0; }},
    {"one size all 0 ms, the others not", 1, [](int slot) { return slot < 4 ? 0.0 : 3.0; }},
    {"a slow drive: seconds per pass, 10 MB", 10, [](int slot) { return 1000.0 + 37 * slot; }, false},
    {"the slowest whole total, 10 MB", 10, [](int slot) { return 1000.0 + (slot == 0 ? 780 : 0); }},
    {"odd lengths on rounding edges", 3, [](int slot) { return 5.0 + 10 * (slot % 3) + (slot % 2 ? 0 : 10); }},
};

TEST(TickRecovery, RecordSizesAndTheWholeRunComeBackInWholeTicks)
{
    for (const DiskCase& row : diskCases) {
        const PassTable table = passTableOf(row.fileSizeMB, row.passMs);
        const Report run = parsedDiskRun(table, row.fileSizeMB);
        double allMs = 0;
        for (int k = 0; k < recordSizeStepCount; ++k) {
            const double stepMs = table.slots[4 * k].elapsedMs + table.slots[4 * k + 1].elapsedMs +
                                  table.slots[4 * k + 2].elapsedMs + table.slots[4 * k + 3].elapsedMs;
            allMs += stepMs;
            const std::string& size = recordSizeNames()[static_cast<std::size_t>(k)];
            for (const char* unit : {"s", "KB/s"}) {
                const char* name = unit[0] == 's' ? "size_total" : "size_rate";
                const FigureKind& kind = kindOf(Program::Orvane, name, size, unit);
                EXPECT_TRUE(ticksRecoverable(kind)) << row.row << ": " << name;
                const std::optional<SpanTicks> span = spanTicksOf(run, kind);
                ASSERT_TRUE(span) << row.row << ": " << name << " " << size;
                EXPECT_TRUE(span->whole()) << row.row << ": " << name << " " << size << " " << span->low << ".."
                                           << span->high;
                EXPECT_EQ(span->low, stepMs) << row.row << ": " << name << " " << size;
            }
            const std::optional<double> credited = rateWorkOf(run, kindOf(Program::Orvane, "size_rate", size, "KB/s"));
            ASSERT_TRUE(credited) << row.row;
            EXPECT_EQ(*credited, 10.0 * 1024 * row.fileSizeMB) << row.row << ": four times for the sequential passes";
        }
        for (const char* unit : {"s", "KB/s"}) {
            const FigureKind& kind = kindOf(Program::Orvane, unit[0] == 's' ? "total" : "total_rate", "", unit);
            const std::optional<SpanTicks> span = spanTicksOf(run, kind);
            ASSERT_TRUE(span) << row.row;
            EXPECT_EQ(span->whole(), row.totalWhole) << row.row << ": total " << unit;
            EXPECT_LE(span->low, allMs) << row.row << ": total " << unit;
            EXPECT_GE(span->high, allMs) << row.row << ": total " << unit;
        }
    }
}

TEST(TickRecovery, ASinglePassIsOnlyBoundedAndTheBoundHoldsIt)
{
    const char* const passes[] = {"seq_write", "seq_read", "rand_write", "rand_read"};
    for (const DiskCase& row : diskCases) {
        const PassTable table = passTableOf(row.fileSizeMB, row.passMs);
        const Report run = parsedDiskRun(table, row.fileSizeMB);
        for (int k = 0; k < recordSizeStepCount; ++k)
            for (int kind = 0; kind < 4; ++kind) {
                const FigureKind& pass =
                    kindOf(Program::Orvane, passes[kind], recordSizeNames()[static_cast<std::size_t>(k)], "s");
                EXPECT_FALSE(ticksRecoverable(pass));
                const std::optional<SpanTicks> span = spanTicksOf(run, pass);
                ASSERT_TRUE(span) << row.row;
                const double truth = table.slots[4 * k + kind].elapsedMs;
                EXPECT_LE(span->low, truth) << row.row << ": " << passes[kind] << " " << k;
                EXPECT_GE(span->high, truth) << row.row << ": " << passes[kind] << " " << k;
                EXPECT_LE(span->high - span->low, 10.0) << row.row << ": no wider than its hundredth";
            }
    }
}

TEST(TickRecovery, APassUnder5MsPrintsNothingButItsLimits)
{
    // Four passes of 1, 2, 3 and 4 ms at every size: each prints 0.00, their total 10 ms.
    const PassTable table = passTableOf(1, [](int slot) { return static_cast<double>(slot % 4 + 1); });
    const Report run = parsedDiskRun(table, 1);
    const std::optional<SpanTicks> span = spanTicksOf(run, kindOf(Program::Orvane, "seq_write", "512", "s"));
    ASSERT_TRUE(span);
    EXPECT_EQ(span->low, 0.0);
    EXPECT_EQ(span->high, 5.0);
}

TEST(TickRecovery, EveryVeskarRowComesBackInWholeTicks)
{
    struct SystemCase {
        const char* row;
        double testMs[systemTestCount];
    };
    const SystemCase cases[] = {
        {"short memory tests", {82, 31, 94, 46, 2, 4, 7}},
        {"0 ms tests print n/a", {70, 0, 100, 50, 0, 1, 0}},
        {"a floating-point test of 0 ms", {70, 5, 100, 0, 3, 1, 2}},
        {"long tests", {1999, 1001, 4096, 2500, 13, 999, 1000}},
    };
    const char* const names[] = {"null_loop",     "integer",    "multiply",         "floating_point",
                                 "create_arrays", "copy_array", "random_copy_array"};
    for (const SystemCase& row : cases) {
        SystemTimings timings;
        setTestCounts(timings);
        double totalMs = 0;
        for (int test = 0; test < systemTestCount; ++test) {
            timings.entries[test].elapsedMs = row.testMs[test];
            totalMs += row.testMs[test];
        }
        const ParsedText parsed = parsedText(systemReportText(timings, 100, 3460));
        ASSERT_EQ(parsed.runs.size(), 1u) << row.row;
        const Report& run = parsed.runs[0];
        for (int test = 0; test < systemTestCount; ++test)
            for (const FigureKind& kind : figureCatalogue(Program::Veskar)) {
                if (kind.name != names[test])
                    continue;
                // The floating-point test starts as its calibration sees the clock tick over:
                // its reading is the whole ticks it lasted, so it bounds the span to one tick.
                // The memory tests follow it, each at a phase fixed by the spans before it but
                // unknown: a reading n leaves the span between n - 1 and n + 1.
                const bool onTick = test == FloatingPoint;
                const bool afterTick = test >= CreateArrays;
                EXPECT_EQ(ticksRecoverable(kind), !onTick && !afterTick) << kind.name << " " << kind.unit;
                const std::optional<SpanTicks> span = spanTicksOf(run, kind);
                ASSERT_TRUE(span) << row.row << ": " << kind.name << " " << kind.unit;
                const double ms = row.testMs[test];
                EXPECT_EQ(span->low, afterTick ? std::max(0.0, ms - 1) : ms) << row.row << ": " << kind.name;
                EXPECT_EQ(span->high, ms + (onTick || afterTick ? 1 : 0)) << row.row << ": " << kind.name;
                const std::optional<double> work = rateWorkOf(run, kind);
                // A test of 0 ms prints no rate: its work is the fixed count, which the
                // floating-point test lacks (a short calibration lowers it).
                if (kind.unit == "s" || (row.testMs[test] == 0 && test == FloatingPoint)) {
                    EXPECT_FALSE(work) << row.row << ": " << kind.name << " " << kind.unit;
                    continue;
                }
                ASSERT_TRUE(work) << row.row << ": " << kind.name << " " << kind.unit;
                // Passes of 2048 records of 512 bytes; create fills both arrays.
                const double records = test >= CreateArrays ? timings.entries[test].count * 2048.0 * (test == CreateArrays ? 2 : 1)
                                                            : timings.entries[test].count;
                // Exact for spans under a second; beyond, the printed rate's rounding shows.
                const double expected = kind.unit == "B/s" ? records * 512 : records;
                EXPECT_NEAR(*work, expected, row.testMs[test] < 1000 ? 0.0 : 1e-7 * expected)
                    << row.row << ": " << kind.name << " " << kind.unit;
            }
        // The total adds the readings, those from the floating-point test on being the whole
        // ticks from a tick: up to one short.
        const std::optional<SpanTicks> total = spanTicksOf(run, kindOf(Program::Veskar, "total", "", "op/s"));
        ASSERT_TRUE(total) << row.row;
        EXPECT_EQ(total->low, totalMs) << row.row;
        EXPECT_EQ(total->high, totalMs + 1) << row.row;
        const std::optional<SpanTicks> elapsed = spanTicksOf(run, kindOf(Program::Veskar, "elapsed", "", "s"));
        ASSERT_TRUE(elapsed) << row.row;
        // It ends a fixed time after the calibration's tick: a tick either side.
        EXPECT_EQ(elapsed->low, 3359.0) << row.row;
        EXPECT_EQ(elapsed->high, 3361.0) << row.row;
    }
}

// Logs are edited by hand and cut short: figures that do not fit together give limits or
// nothing, never a tick count the report does not support.
TEST(TickRecovery, FiguresThatDoNotFitTogetherGiveNoCount)
{
    struct EditCase {
        const char* row;
        const char* from;
        const char* to;
        bool spanExpected;
    };
    // 1 MB, every pass 3 ms: the 512 column totals 12 ms, 0.01 s, at 853333 KB/s.
    const EditCase cases[] = {
        {"a rate that contradicts its seconds", "Total KBytes/sec:    853333", "Total KBytes/sec:     10240", false},
        {"a file size orvane cannot run", "for 1 MB file", "for 99 MB file", true},
        {"seconds that contradict the rate", "Total Time(secs.):     0.01", "Total Time(secs.):     0.09", false},
    };
    const std::string text =
        diskBlockText(passTableOf(1, [](int) { return 3.0; }), RunSettings{'d', 1, 0}, LocalTime{2026, 11, 24, 4, 6, 0, 0});
    const FigureKind& kind = kindOf(Program::Orvane, "size_total", "512", "s");
    for (const EditCase& row : cases) {
        std::string edited = text;
        const std::size_t at = edited.find(row.from);
        ASSERT_NE(at, std::string::npos) << row.row << "\n" << text;
        edited.replace(at, std::string(row.from).size(), row.to);
        const ParsedText parsed = parsedText(edited);
        ASSERT_EQ(parsed.runs.size(), 1u) << row.row;
        const std::optional<SpanTicks> span = spanTicksOf(parsed.runs[0], kind);
        EXPECT_EQ(span.has_value(), row.spanExpected) << row.row;
        if (span) {
            EXPECT_FALSE(span->whole()) << row.row << ": only the printed hundredth is left";
            EXPECT_LE(span->low, 12.0) << row.row;
            EXPECT_GE(span->high, 12.0) << row.row;
        }
    }
}

TEST(TickRecovery, TheCalibrationCountHasNoSpan)
{
    const ParsedText parsed = parsedText(sampleSystemOutput(37));
    ASSERT_EQ(parsed.runs.size(), 1u);
    const FigureKind* calibration = findFigureKind(Program::Veskar, "calibration", "", "count");
    ASSERT_NE(calibration, nullptr);
    EXPECT_FALSE(ticksRecoverable(*calibration));
    EXPECT_FALSE(spanTicksOf(parsed.runs[0], *calibration));
}

}  // namespace
