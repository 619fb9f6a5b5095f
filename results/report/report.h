// The figure data model: one Report per results block (orvane) or report (veskar), holding
// every figure of it as printed. Everything benchlog reads becomes these records, and every
// command works on them, whether they came from a log, captured output or benchlog's JSON.
// What a figure is (its catalogue entry) and whose report it is are settled once, where the
// report is read, so no consumer looks a figure up by its texts again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "results/report/figure_catalogue.h"

struct Figure {
    std::string name;        // "seq_write", "size_rate", "copy_array", "elapsed", ...
    std::string recordSize;  // "512" to "16384" for orvane's per-size figures, else empty
    std::string printed;     // the number exactly as the program printed it; empty for "n/a"
    std::string unit;        // "s", "KB/s", "op/s", "B/s" or "count"
    // The catalogue's entry for it; null for a figure no program of ours prints, which a
    // document may carry. It follows from the texts above, so equality does not look at it.
    const FigureKind* kind = nullptr;
    bool operator==(const Figure& other) const
    {
        return name == other.name && recordSize == other.recordSize && printed == other.printed && unit == other.unit;
    }
};

struct Report {
    std::string program;  // "orvane" or "veskar"
    std::string source;   // the input's path as given on the command line, "-" for standard input
    long long block = 0;  // counts the blocks of one source from 1
    long long line = 0;   // line of the block's heading in its source
    std::string started;  // orvane: the heading's local time, "2026-12-22T13:01:19"; else empty
    std::string drive;    // orvane: the drive as shown in the heading (upper case); else empty
    std::string fileMb;   // orvane: the file size in MB as printed; else empty
    std::vector<Figure> figures;
    std::string build{};  // benchlog run's results: the build that measured it ("orvane-v3"); else empty
    // The program, where it is one of ours (a document may name any other); it follows from
    // program, so equality does not look at it.
    std::optional<Program> known{};
    bool operator==(const Report& other) const
    {
        return program == other.program && source == other.source && block == other.block && line == other.line &&
               started == other.started && drive == other.drive && fileMb == other.fileMb &&
               figures == other.figures && build == other.build;
    }
};

// The figure's value as a number; none for "n/a" (an empty printed text).
std::optional<double> figureValue(const Figure& figure);

// The catalogue's entry for a figure of program; none for a program or figure not of ours.
const FigureKind* catalogueKindOf(std::optional<Program> program, const Figure& figure);
