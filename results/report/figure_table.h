// The measurement facts of every figure the two programs print, one row a figure, in the order
// CSV lists them: its unit, its printed decimals, where its span starts on the clock, and the
// work a rate divides by. A row names the pass (orvane's PassKind) or test (veskar's SystemTest)
// it reports, and a rate the row of its seconds, so the block patterns find a row by the
// programs' own names or the row's, and attach only the line formats; a test holds the decimals
// against the writers' conversions and printed text.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "disk/pass_table.h"
#include "results/report/figure_catalogue.h"
#include "system/system_timings.h"

// What a rate divides by its seconds where the program fixes it (system/credited_work.h): a
// test's operations or its bytes. A test whose count is not fixed (the floating-point one, which
// its calibration lowers) credits the same work, but only the report can tell how much.
enum class CreditedPart { None, Operations, Bytes };

// A figure not of one pass or test (orvane's totals, veskar's total and elapsed time).
inline constexpr int wholeRun = -1;
// The seconds column of a row that is no rate.
inline constexpr int noSeconds = -1;

struct FigureRow {
    const char* name;
    const char* unit;  // "s" for a span's seconds, the one unit whose figures are better lower
    int decimals;  // as the writer's conversion prints it
    FigureGroup group;
    int seconds;  // a rate: the row of the seconds (same table, same record size) it is computed from
    // Where the figure's span starts; a rate's span is that of its seconds figure.
    ClockPhase startPhase;
    bool perRecordSize;  // orvane: one figure at each of the six record sizes
    int part;            // the PassKind or SystemTest the figure reports, or wholeRun
    CreditedPart credited;
};

// The catalogue's entry for a row at one record size ("" where the figure has none), without its
// links to other entries, which the catalogue makes once it holds them all.
FigureKind figureKindOf(Program program, const FigureRow& row, const std::string& recordSize);

namespace figure_table {

using enum FigureGroup;
using enum ClockPhase;
using enum CreditedPart;

// The rows of each table by name, in the table's order: a rate's seconds and the block patterns
// refer to a row by these.
enum OrvaneRow : int { SeqWrite, SeqRead, RandWrite, RandRead, SizeTotal, SizeRate, DiskTotal, DiskTotalRate, orvaneRowCount };
enum VeskarRow : int {
    NullLoopSeconds, NullLoopOperations, IntegerSeconds, IntegerOperations, MultiplySeconds, MultiplyOperations,
    FloatingPointSeconds, FloatingPointOperations, CreateArraysSeconds, CreateArraysOperations, CreateArraysBytes,
    CopyArraySeconds, CopyArrayOperations, CopyArrayBytes, RandomCopySeconds, RandomCopyOperations, RandomCopyBytes,
    SystemTotal, SystemTotalOperations, Elapsed, veskarRowCount,
};

// Every figure of orvane's results block. The report computes each rate from the milliseconds of
// the same passes its seconds add up.
inline constexpr FigureRow orvaneRows[] = {
    // name, unit, decimals, group, seconds of a rate, span's start, at each record size, pass, work
    {"seq_write", "s", 2, DiskPass, noSeconds, Random, true, SequentialWrite, None},
    {"seq_read", "s", 2, DiskPass, noSeconds, Random, true, SequentialRead, None},
    {"rand_write", "s", 2, DiskPass, noSeconds, Random, true, RandomWrite, None},
    {"rand_read", "s", 2, DiskPass, noSeconds, Random, true, RandomRead, None},
    {"size_total", "s", 2, DiskRecordSize, noSeconds, Random, true, wholeRun, None},
    {"size_rate", "KB/s", 0, DiskRecordSize, SizeTotal, Random, true, wholeRun, None},
    {"total", "s", 2, DiskWhole, noSeconds, Random, false, wholeRun, None},
    {"total_rate", "KB/s", 0, DiskWhole, DiskTotal, Random, false, wholeRun, None},
};

// Every figure of veskar's report. The calibration ends on the tick that completes its three
// seconds and the floating-point test begins straight after it, so its span starts on a tick;
// the memory tests follow it, each where the one before ended, a fixed but unknown time after a
// tick. The total adds the readings: those from the floating-point test on are, taken together,
// the whole ticks from a tick, rounded down. The run starts at a random phase but ends a fixed
// time after the calibration's tick, so its elapsed time is bounded as the memory tests are.
inline constexpr FigureRow veskarRows[] = {
    // name, unit, decimals, group, seconds of a rate, span's start, at each record size, test, work
    {"null_loop", "s", 3, Processor, noSeconds, Random, false, NullLoop, None},
    {"null_loop", "op/s", 0, Processor, NullLoopSeconds, Random, false, NullLoop, Operations},
    {"integer", "s", 3, Processor, noSeconds, Random, false, Integer, None},
    {"integer", "op/s", 0, Processor, IntegerSeconds, Random, false, Integer, Operations},
    {"multiply", "s", 3, Processor, noSeconds, Random, false, Multiply, None},
    {"multiply", "op/s", 0, Processor, MultiplySeconds, Random, false, Multiply, Operations},
    {"floating_point", "s", 3, Processor, noSeconds, RoundedDown, false, FloatingPoint, None},
    {"floating_point", "op/s", 0, Processor, FloatingPointSeconds, RoundedDown, false, FloatingPoint, Operations},
    {"create_arrays", "s", 3, Memory, noSeconds, Unknown, false, CreateArrays, None},
    {"create_arrays", "op/s", 0, Memory, CreateArraysSeconds, Unknown, false, CreateArrays, Operations},
    {"create_arrays", "B/s", 0, Memory, CreateArraysSeconds, Unknown, false, CreateArrays, Bytes},
    {"copy_array", "s", 3, Memory, noSeconds, Unknown, false, CopyArray, None},
    {"copy_array", "op/s", 0, Memory, CopyArraySeconds, Unknown, false, CopyArray, Operations},
    {"copy_array", "B/s", 0, Memory, CopyArraySeconds, Unknown, false, CopyArray, Bytes},
    {"random_copy_array", "s", 3, Memory, noSeconds, Unknown, false, RandomCopy, None},
    {"random_copy_array", "op/s", 0, Memory, RandomCopySeconds, Unknown, false, RandomCopy, Operations},
    {"random_copy_array", "B/s", 0, Memory, RandomCopySeconds, Unknown, false, RandomCopy, Bytes},
    {"total", "s", 3, SystemWhole, noSeconds, RoundedDown, false, wholeRun, None},
    {"total", "op/s", 0, SystemWhole, SystemTotal, RoundedDown, false, wholeRun, None},
    {"elapsed", "s", 3, SystemWhole, noSeconds, Unknown, false, wholeRun, None},
};

// The count veskar's calibration prints before its report: no span, and no row of the report.
inline constexpr FigureRow calibrationRow = {"calibration", "count", 0, Calibration, noSeconds, Random, false, wholeRun,
                                             None};

// Each table holds a row for each of its names, and a rate's seconds row is one of seconds before
// it, of the same pass or test, group and clock phase: a row put in without its name, or a rate
// pointed at the wrong seconds, fails to compile.
template <std::size_t rowCount>
constexpr bool ratesFollowTheirSeconds(const FigureRow (&rows)[rowCount])
{
    for (std::size_t at = 0; at < rowCount; ++at) {
        const FigureRow& row = rows[at];
        const bool isSeconds = std::string_view(row.unit) == "s";
        if (isSeconds != (row.seconds == noSeconds))
            return false;
        if (isSeconds)
            continue;
        if (row.seconds < 0 || static_cast<std::size_t>(row.seconds) >= at)
            return false;
        const FigureRow& seconds = rows[row.seconds];
        if (std::string_view(seconds.unit) != "s" || seconds.part != row.part || seconds.group != row.group ||
            seconds.startPhase != row.startPhase || seconds.perRecordSize != row.perRecordSize)
            return false;
    }
    return true;
}
static_assert(std::size(orvaneRows) == orvaneRowCount && ratesFollowTheirSeconds(orvaneRows));
static_assert(std::size(veskarRows) == veskarRowCount && ratesFollowTheirSeconds(veskarRows));

}  // namespace figure_table
