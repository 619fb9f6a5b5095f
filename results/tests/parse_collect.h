// Parses a text held in memory and keeps what came out, for the tests.
#pragma once

#include <string>
#include <vector>

#include "results/report/text_reader.h"

struct ParsedText {
    std::vector<Report> runs;
    std::vector<std::string> damage;  // "LINE: what"
    long long blocks = 0;
};

ParsedText parsedText(const std::string& text, const std::string& source = "in.log");

// The printed text of a figure of run, "<none>" when the run has no such figure.
std::string printedOf(const Report& run, const std::string& name, const std::string& recordSize,
                      const std::string& unit);
