// The results report: the seconds of all 24 passes, totals per record size, the overall time and
// rate, on the console or appended to the log file.
#pragma once

#include <cstdio>

#include "disk/pass_table.h"
#include "disk/run_settings.h"
#include "platform/clock.h"

struct ReportFigures {
    double totalSeconds = 0.0;                       // the timed spans of all 24 passes
    double totalRate = 0.0;                          // bytes per second; none when totalSeconds is 0
    double stepSeconds[recordSizeStepCount] = {};    // the four passes of each record size
    double stepKBytesPerSec[recordSizeStepCount] = {};  // none where stepSeconds is 0
};

ReportFigures computeReportFigures(const PassTable& table);

// Writes the results block (lines 1 to 11) to out, one formatted write per line. False when a
// write failed.
bool writeResultsBlock(std::FILE* out, const PassTable& table, const RunSettings& settings,
                       const LocalTime& runTimestamp);

// Reports on the console (logToFile 0) or appends the block and a separator line to the log file;
// returns the exit status of the run: 0, or 1 when the log file cannot be opened or written (a log
// that could not take the whole block is left with what it held before).
int writeReport(const PassTable& table, const RunSettings& settings, const LocalTime& runTimestamp,
                const char* logFileName);
