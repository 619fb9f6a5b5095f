// The parser's entry point: lines of text in, Reports and damage reports out. It keeps one
// block at a time, so its memory does not grow with the input; the caller feeds it lines (see
// input_files.h for files) and takes each record as it completes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "results/report/block_patterns.h"
#include "results/report/report.h"

struct ReportSinks {
    std::function<void(const Report&)> takeRun;
    std::function<void(long long line, const std::string& what)> reportDamage;
};

struct ReportParser {
    ReportSinks sinks;
    std::string source;
    const BlockTemplate* block = nullptr;  // the block being read, none between blocks
    std::size_t nextLine = 0;              // its template line the next input line must be
    // The block being read, in the Report of its program: each kind keeps its figures' names and
    // units from block to block, and only their numbers are read anew. Copying the labels for
    // every block took benchlog csv from 7.9 x to 4.0 x the awk peer (docs/measurement.md).
    Report reports[2];
    long long blockCount = 0;              // blocks found so far, damaged ones included
    long long damagedCount = 0;
    std::optional<std::string> calibrationCount;  // from a calibration line since the last block
    std::optional<std::string> blockCalibration;  // the count the veskar report being read takes
};

void startParsing(ReportParser& parser, const std::string& source, ReportSinks sinks);

// line is without its line end (a trailing CR is removed here); number counts from 1. A line
// longer than the reader keeps is passed as overlong: it is no line of any block.
void parseLine(ReportParser& parser, std::string_view line, long long number, bool overlong = false);

// The end of the input: a block still open is cut short.
void finishParsing(ReportParser& parser, long long lastLine);

// Parses a whole text held in memory, e.g. for the fuzz target and the tests.
void parseText(ReportParser& parser, std::string_view text);
