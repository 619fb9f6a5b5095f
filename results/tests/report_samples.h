// Report texts for the tests, printed by the real writers of both programs.
#pragma once

#include <string>

#include "disk/report.h"
#include "system/system_timings.h"

// The results block as writeResultsBlock prints it.
std::string diskBlockText(const PassTable& table, const RunSettings& settings, const LocalTime& time);

// veskar's report as writeSystemReport prints it.
std::string systemReportText(const SystemTimings& timings, double runStartMs, double runEndMs);

// A pass table with every pass taking stepMs milliseconds, credited as orvane credits them.
PassTable uniformPassTable(double passMs, int fileSizeMB);

// One complete sample of each: a log block with its separator, and captured veskar output with
// its calibration line.
std::string sampleLogBlock(double passMs = 10);
std::string sampleSystemOutput(double testMs = 50);

// LF line ends turned into CR LF.
std::string withCrLf(const std::string& text);
