// What the suite knows about every figure its two programs print, written once: name, record
// size, unit, printed decimals, whether lower is better, the seconds a rate is computed from and
// the part of the machine the row measures. It is filled in while the block patterns are built
// from the writers' own formats (block_patterns.cpp), so a figure's decimals are read off the
// very conversion that prints it. Every part of benchlog that needs such a fact asks here.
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

struct FigureKind {
    Program program = Program::Orvane;
    std::string name;        // "seq_write", "size_rate", "copy_array", "elapsed", ...
    std::string recordSize;  // "512" to "16384" for orvane's per-size figures, else empty
    std::string unit;        // "s", "KB/s", "op/s", "B/s" or "count"
    int decimals = 0;        // as the writer's conversion prints it
    bool lowerIsBetter = false;  // seconds; rates and counts are better higher
    // A rate: the name of the seconds figure (same record size) it was computed from; else empty.
    std::string secondsName;
    FigureGroup group = FigureGroup::DiskPass;
    // The span begins just as the clock ticks over, not at a random phase of it: veskar's
    // floating-point test starts the moment its calibration has seen three seconds pass. Its
    // reading is then the whole ticks it lasted, rounded down, which bounds the span to one tick
    // but, unlike a random phase, does not average out over runs.
    bool startsOnClockTick = false;
    // A rate's work where the program fixes it whatever the run measured (veskar's tests but
    // floating point): a run that shows the span at 0 ms, and so prints no rate, still tells
    // that the rate is at least this work per tick. 0 where only the report can tell.
    double fixedWork = 0.0;
};

// Every figure of one program's report, in the order CSV lists them.
const std::vector<FigureKind>& figureCatalogue(Program program);
// None where the program prints no such figure.
const FigureKind* findFigureKind(Program program, std::string_view name, std::string_view recordSize,
                                 std::string_view unit);
// The six record sizes as the report's columns name them, smallest first.
const std::vector<std::string>& recordSizeNames();
