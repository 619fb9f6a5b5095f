// Which figure of which run a value belongs to, across runs: what compare matches BASE with NEW
// by, and what summaries and chart series group repetitions by. Two values with the same key are
// repetitions of one measurement; any field that differs makes another figure, never a mix.
#pragma once

#include <compare>
#include <string>
#include <tuple>

#include "results/report/report.h"

struct FigureKey {
    std::string program;     // "orvane" or "veskar"
    std::string build;       // the build that measured it ("orvane-v3"), where that is told; else empty
    std::string fileMb;      // orvane's file size as printed; else empty
    std::string name;        // the figure, "seq_write", "copy_array", ...
    std::string recordSize;  // orvane's per-size figures; else empty
    std::string unit;
    // The catalogue's entry for the figure, none for one it does not know; it follows from the
    // texts, which alone order and match keys.
    const FigureKind* kind = nullptr;
    std::strong_ordering operator<=>(const FigureKey& other) const
    {
        return std::tie(program, build, fileMb, name, recordSize, unit) <=>
               std::tie(other.program, other.build, other.fileMb, other.name, other.recordSize, other.unit);
    }
    bool operator==(const FigureKey& other) const { return (*this <=> other) == 0; }
};

inline FigureKey figureKeyOf(const Report& run, const Figure& figure)
{
    return FigureKey{run.program, run.build, run.fileMb, figure.name, figure.recordSize, figure.unit, figure.kind};
}
