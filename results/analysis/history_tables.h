// What benchlog history show and check write: the series as a table, CSV or JSON, and the
// changes found with the newest sessions' verdict as a listing or JSON. Written a machine at a
// time, as the store hands its series over, so no output needs the whole store in memory.
#pragma once

#include <string>
#include <vector>

#include "results/analysis/change_points.h"
#include "results/formats/table.h"

// "build figure (unit) on node, machine class": a series as a person reads its name.
std::string seriesName(const Series& series);
// A series' sessions, oldest first, built once for show's text and the history page: each
// session's key, start, estimate and 95 % interval (a bound's limits), runs, and with a check the
// change that starts there.
Table sessionsTable(const Series& series, const SeriesCheck* check);

// show. CSV has one row per series and session under historyCsvHeader; JSON is one document
// {"format": "benchlog history", "series": [...]} opened, filled and closed in three steps.
inline constexpr char historyCsvHeader[] =
    "machine_class,node,build,figure,unit,session,started,estimate,ci_low,ci_high,runs\n";
void appendSeriesText(std::string& out, const std::vector<Series>& machine);
void appendSeriesCsv(std::string& out, const std::vector<Series>& machine);
void appendSeriesJsonOpening(std::string& out);
void appendSeriesJson(std::string& out, const std::vector<Series>& machine, bool& first);
void appendSeriesJsonClosing(std::string& out);

// check. A series got slower in the window where its newest verdict is Slower, or a slower
// change that still holds starts among its newest window sessions.
bool slowerInWindow(const Series& series, const SeriesCheck& check, std::size_t window);
// The verdict's name in check's JSON: "same", "slower", "faster", "not_judged".
const char* newestVerdictName(NewestVerdict verdict);
void appendCheckText(std::string& out, const std::vector<Series>& machine, const std::vector<SeriesCheck>& checks,
                     std::size_t window);
void appendCheckJsonOpening(std::string& out, const CheckOptions& options);
void appendCheckJson(std::string& out, const std::vector<Series>& machine, const std::vector<SeriesCheck>& checks,
                     std::size_t window, bool& first);
// slower: whether any series got slower in the window; seriesCount: how many were checked.
void appendCheckJsonClosing(std::string& out, bool slower, std::size_t seriesCount);
