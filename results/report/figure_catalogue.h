// What the suite knows about every figure its two programs print, written once: name, record
// size, unit, printed decimals, whether it is seconds (and so better lower), the seconds a rate
// is computed from and the rates of a seconds figure, and the part of the machine the row
// measures. It is spread out from the figure table (figure_table.h), whose decimals a test holds
// against the very conversions that print them. Every part of benchlog that needs such a fact
// asks here, and follows the links between entries rather than matching their names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class Program { Orvane, Veskar };

std::string_view programName(Program program);
// None for any name but "orvane" and "veskar".
std::optional<Program> programNamed(std::string_view name);

// Which part of the machine a figure's row measures.
enum class FigureGroup {
    DiskPass,        // orvane: one pass kind at one record size
    DiskRecordSize,  // orvane: the four passes of one record size
    DiskWhole,       // orvane: all 24 passes
    Processor,       // veskar: null loop, integer, multiply, floating point
    Memory,          // veskar: create arrays, copy array, random copy array
    SystemWhole,     // veskar: the total row and the elapsed time
    Calibration,     // veskar: the floating-point calibration's count
};

// Where a figure's span starts on the millisecond clock, which decides what its readings say.
enum class ClockPhase {
    // At a random phase (the program waited on nothing timed by its clock before): a span of d
    // ticks reads floor(d) + 1 with probability frac(d), floor(d) otherwise, so the mean of the
    // readings over runs is the mean span.
    Random,
    // Just as the clock ticks over: veskar's floating-point test starts the moment its
    // calibration has seen three seconds pass. A reading is the whole ticks the span lasted,
    // rounded down, which bounds it to [n, n + 1) but, unlike a random phase, does not average
    // out over runs. veskar's total holds such a span, so it too is short by up to a tick.
    RoundedDown,
    // A fixed time after a tick, since the span follows one that started on a tick (veskar's
    // memory tests), or with an end so (veskar's elapsed time, which ends a fixed time after its
    // calibration's tick). The phase is the same in nearly every run and unknown, so a reading n
    // only bounds the span to (n - 1, n + 1), and the mean of the readings can miss the mean span.
    Unknown,
};

struct FigureRow;

struct FigureKind {
    Program program = Program::Orvane;
    std::string name;        // "seq_write", "size_rate", "copy_array", "elapsed", ...
    std::string recordSize;  // "512" to "16384" for orvane's per-size figures, else empty
    std::string unit;        // "s", "KB/s", "op/s", "B/s" or "count"
    int decimals = 0;        // as the writer's conversion prints it
    bool isSeconds = false;  // a span's seconds, which are better lower; rates and counts higher
    // A rate: the seconds figure (same record size) it was computed from; else none.
    const FigureKind* seconds = nullptr;
    // A seconds figure: the rates computed from it, in the table's order (op/s before B/s).
    std::vector<const FigureKind*> rates;
    const FigureRow* row = nullptr;  // the figure table's row; every record size of a row has the same
    FigureGroup group = FigureGroup::DiskPass;
    ClockPhase startPhase = ClockPhase::Random;  // a rate's span is its seconds figure's
    // A rate's work where the program fixes it whatever the run measured (veskar's tests but
    // floating point): a run that shows the span at 0 ms, and so prints no rate, still gives a
    // rate from the span's limits. 0 where only the report can tell.
    double fixedWork = 0.0;
};

// Seconds are better lower; rates and counts higher. The rule of every entry, and the one a
// reader applies to a figure a document invents, which has no entry.
bool unitIsBetterLower(std::string_view unit);

// Every figure of one program's report, in the order CSV lists them.
const std::vector<FigureKind>& figureCatalogue(Program program);
// None where the program prints no such figure.
const FigureKind* findFigureKind(Program program, std::string_view name, std::string_view recordSize,
                                 std::string_view unit);
// The seconds figure a figure's span is read from: itself for seconds, for a rate the seconds
// (same record size) it is computed from; none for a count.
const FigureKind* spanSecondsOf(const FigureKind& kind);
// The figure of the same row at another record size; kind itself where there is none.
const FigureKind& atRecordSize(const FigureKind& kind, std::string_view recordSize);
// The count veskar's calibration prints before its report, which the catalogue knows beside
// veskar's figures.
const FigureKind& calibrationFigureKind();
// The six record sizes as the report's columns name them, smallest first.
const std::vector<std::string>& recordSizeNames();
