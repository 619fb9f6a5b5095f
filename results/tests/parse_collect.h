// Parses a text held in memory and keeps what came out, for the tests.
#pragma once

#include <string>
#include <vector>

#include "results/report_parser.h"

struct ParsedText {
    std::vector<RunRecord> runs;
    std::vector<std::string> damage;  // "LINE: what"
    long long blocks = 0;
};

ParsedText parsedText(const std::string& text, const std::string& source = "in.log");

// The printed text of a figure of run, "<none>" when the run has no such figure.
std::string printedOf(const RunRecord& run, const std::string& name, const std::string& recordSize,
                      const std::string& unit);
