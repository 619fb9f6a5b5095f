// The measurement facts of every figure the two programs print, one row a figure, in the order
// CSV lists them: its unit, its printed decimals, where its span starts on the clock, and the
// work a rate divides by. A row names the pass (orvane's PassKind) or test (veskar's SystemTest)
// it reports, so the block patterns find a row by the programs' own names and attach only the
// line formats; a test holds the decimals against the writers' conversions and printed text.
#pragma once

#include <string>

#include "disk/pass_table.h"
#include "results/report/figure_catalogue.h"
#include "system/system_timings.h"

// What a rate divides by its seconds where the program fixes it (system/credited_work.h): a
// test's operations or its bytes. A test whose count is not fixed (the floating-point one, which
// its calibration lowers) credits the same work, but only the report can tell how much.
enum class CreditedPart { None, Operations, Bytes };

// A figure not of one pass or test (orvane's totals, veskar's total and elapsed time).
inline constexpr int wholeRun = -1;

struct FigureRow {
    const char* name;
    const char* unit;
    int decimals;  // as the writer's conversion prints it
    FigureGroup group;
    const char* secondsName;  // a rate: the seconds figure (same record size) it is computed from
    // Where the figure's span starts; a rate's span is that of its seconds figure.
    ClockPhase startPhase;
    bool perRecordSize;  // orvane: one figure at each of the six record sizes
    int part;            // the PassKind or SystemTest the figure reports, or wholeRun
    CreditedPart credited;
};

// The catalogue's entry for a row at one record size ("" where the figure has none).
FigureKind figureKindOf(Program program, const FigureRow& row, const std::string& recordSize);

namespace figure_table {

using enum FigureGroup;
using enum ClockPhase;
using enum CreditedPart;

// Every figure of orvane's results block. The report computes each rate from the milliseconds of
// the same passes its seconds add up.
inline constexpr FigureRow orvaneRows[] = {
    // name, unit, decimals, group, seconds of a rate, span's start, at each record size, pass, work
    {"seq_write", "s", 2, DiskPass, "", Random, true, SequentialWrite, None},
    {"seq_read", "s", 2, DiskPass, "", Random, true, SequentialRead, None},
    {"rand_write", "s", 2, DiskPass, "", Random, true, RandomWrite, None},
    {"rand_read", "s", 2, DiskPass, "", Random, true, RandomRead, None},
    {"size_total", "s", 2, DiskRecordSize, "", Random, true, wholeRun, None},
    {"size_rate", "KB/s", 0, DiskRecordSize, "size_total", Random, true, wholeRun, None},
    {"total", "s", 2, DiskWhole, "", Random, false, wholeRun, None},
    {"total_rate", "KB/s", 0, DiskWhole, "total", Random, false, wholeRun, None},
};

// Every figure of veskar's report. The calibration ends on the tick that completes its three
// seconds and the floating-point test begins straight after it, so its span starts on a tick;
// the memory tests follow it, each where the one before ended, a fixed but unknown time after a
// tick. The total adds the readings: those from the floating-point test on are, taken together,
// the whole ticks from a tick, rounded down. The run starts at a random phase but ends a fixed
// time after the calibration's tick, so its elapsed time is bounded as the memory tests are.
inline constexpr FigureRow veskarRows[] = {
    // name, unit, decimals, group, seconds of a rate, span's start, at each record size, test, work
    {"null_loop", "s", 3, Processor, "", Random, false, NullLoop, None},
    {"null_loop", "op/s", 0, Processor, "null_loop", Random, false, NullLoop, Operations},
    {"integer", "s", 3, Processor, "", Random, false, Integer, None},
    {"integer", "op/s", 0, Processor, "integer", Random, false, Integer, Operations},
    {"multiply", "s", 3, Processor, "", Random, false, Multiply, None},
    {"multiply", "op/s", 0, Processor, "multiply", Random, false, Multiply, Operations},
    {"floating_point", "s", 3, Processor, "", RoundedDown, false, FloatingPoint, None},
    {"floating_point", "op/s", 0, Processor, "floating_point", RoundedDown, false, FloatingPoint, Operations},
    {"create_arrays", "s", 3, Memory, "", Unknown, false, CreateArrays, None},
    {"create_arrays", "op/s", 0, Memory, "create_arrays", Unknown, false, CreateArrays, Operations},
    {"create_arrays", "B/s", 0, Memory, "create_arrays", Unknown, false, CreateArrays, Bytes},
    {"copy_array", "s", 3, Memory, "", Unknown, false, CopyArray, None},
    {"copy_array", "op/s", 0, Memory, "copy_array", Unknown, false, CopyArray, Operations},
    {"copy_array", "B/s", 0, Memory, "copy_array", Unknown, false, CopyArray, Bytes},
    {"random_copy_array", "s", 3, Memory, "", Unknown, false, RandomCopy, None},
    {"random_copy_array", "op/s", 0, Memory, "random_copy_array", Unknown, false, RandomCopy, Operations},
    {"random_copy_array", "B/s", 0, Memory, "random_copy_array", Unknown, false, RandomCopy, Bytes},
    {"total", "s", 3, SystemWhole, "", RoundedDown, false, wholeRun, None},
    {"total", "op/s", 0, SystemWhole, "total", RoundedDown, false, wholeRun, None},
    {"elapsed", "s", 3, SystemWhole, "", Unknown, false, wholeRun, None},
};

// The count veskar's calibration prints before its report: no span, and no row of the report.
inline constexpr FigureRow calibrationRow = {"calibration", "count", 0, Calibration, "", Random, false, wholeRun, None};

}  // namespace figure_table
