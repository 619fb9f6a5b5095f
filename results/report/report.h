// The figure data model: one Report per results block (orvane) or report (veskar), holding
// every figure of it as printed. Everything benchlog reads becomes these records, and every
// command works on them, whether they came from a log, captured output or benchlog's JSON.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct Figure {
    std::string name;        // "seq_write", "size_rate", "copy_array", "elapsed", ...
    std::string recordSize;  // "512" to "16384" for orvane's per-size figures, else empty
    std::string printed;     // the number exactly as the program printed it; empty for "n/a"
    std::string unit;        // "s", "KB/s", "op/s", "B/s" or "count"
    bool operator==(const Figure&) const = default;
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
    bool operator==(const Report&) const = default;
};

// The figure's value as a number; none for "n/a" (an empty printed text).
std::optional<double> figureValue(const Figure& figure);
