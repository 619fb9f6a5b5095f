// benchlog's CSV: one row per figure, the columns below, fields quoted as RFC 4180 asks where
// they hold a comma or a quote; a control character in a field (a line end, ESC) is written as
// \xNN, as benchlog's messages write it. Lines end in LF on every system.
#pragma once

#include <string>
#include <string_view>

#include "results/report/report.h"

inline constexpr char csvHeader[] = "source,block,line,program,started,drive,file_mb,figure,record_size,value,unit\n";

// One field, quoted where it must be: for the CSV of other tables (benchlog fleet's).
std::string csvField(std::string_view text);

// Appends the rows of every figure of run to out.
void appendCsvRows(std::string& out, const Report& run);
