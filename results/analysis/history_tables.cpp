// Names in a table go through printableText (a build or node named with ESC or a line end must not
// forge a row); JSON escapes them itself, with the terminal's controls escaped too.
#include "results/analysis/history_tables.h"

#include <cmath>

#include "results/analysis/number_text.h"
#include "results/formats/csv.h"
#include "results/formats/json.h"
#include "results/report/printable_text.h"

namespace {

std::string dumped(const JsonValue& value)
{
    // The replace handler keeps bad UTF-8 from throwing. The controls are escaped on the finished
    // text, so names, notes and keys are covered in one pass.
    std::string text = value.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
    escapeTerminalControls(text);
    return text;
}

// A number as CSV and JSON hold it: all its digits, empty (null) where none or not finite.
std::string exactText(const std::optional<double>& value)
{
    if (!value || !std::isfinite(*value))
        return "";
    // Seventeen significant digits are enough to read back the same double: 0.1 is written
    // 0.10000000000000001.
    return formatted("%.17g", *value);
}

std::string shortSession(const std::string& session)
{
    // A session id of fewer than 12 characters comes back whole.
    return session.substr(0, 12);
}

std::string signedPercent(double percent)
{
    // The sign is printed for rises too: 12.34 reads "+12.3 %".
    return formatted("%+.1f %%", percent);
}

std::string percentInterval(double low, double high)
{
    // Both ends carry their sign but share one percent sign: 1 and 2.5 read "+1.0..+2.5 %".
    return formatted("%+.1f..%+.1f %%", low, high);
}

std::string sessionsText(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " session" : " sessions");
}

std::string machineHeading(const Series& series)
{
    // The heading takes only the class and the node, so one of them can stand over all the series
    // of a machine. A series without a node shows the class alone.
    return "machine " + printableText(series.machineClass) +
           (series.node.empty() ? std::string() : "; node " + printableText(series.node)) + "\n";
}

JsonValue seriesKeyJson(const Series& series)
{
    // The series and the check JSON both start from this object, so a reader can match their
    // entries by the same keys. Names go in unescaped here, because dumped escapes the whole entry
    // later.
    return JsonValue{{"machine_class", series.machineClass},
                     {"node", jsonTextOrNull(series.node)},
                     {"build", series.build},
                     {"figure", series.figure},
                     {"unit", series.unit},
                     {"higher_is_better", series.higherIsBetter}};
}

}  // namespace

std::string seriesName(const Series& series)
{
    return series.build + " " + series.figure + " (" + series.unit + ") on " +
           (series.node.empty() ? series.machineClass : series.node + ", " + series.machineClass);
}

Table sessionsTable(const Series& series, const SeriesCheck* check)
{
    // The cells of each row below are pushed in the order of these columns, so a column added or
    // moved here needs the same change there.
    Table table{"The sessions of " + seriesName(series) + ", oldest first",
                {{"session", "session", Align::Left, "", 0, "", false},
                 {"started", "started", Align::Left, "", 0, "  ", false},
                 {"estimate", "estimate", Align::Right, series.unit, 0, "  ", false},
                 {"ci", "95 % interval", Align::Right, series.unit, 0, "  ", true},
                 {"runs", "runs", Align::Right, "", 0, "  ", false}},
                {}};
    // The sixth column exists only with a check; the rows add their last cell under the same
    // condition, which keeps cells and columns equal in number.
    if (check)
        table.columns.push_back({"change", "change starting here", Align::Left, "", 0, "  ", false});
    for (std::size_t at = 0; at < series.points.size(); ++at) {
        const SessionPoint& point = series.points[at];
        TableRow row;
        // Sessions count from 1 for the reader, while a change's index counts from 0: a change at
        // 4 stands in the row numbered 5.
        row.cells.push_back(textCell(std::to_string(at + 1) + " " + point.session.substr(0, 12)));
        row.cells.push_back(textCell(printableText(point.started)));
        // A point without an estimate has only its interval, so the cell says "bound" and carries
        // no number.
        row.cells.push_back(point.estimate ? numberCell(estimateText(*point.estimate), *point.estimate) : textCell("bound"));
        // The text is rounded and says "no limit" for an infinite upper end; low and high keep the
        // exact values beside it, infinity included.
        TableCell interval = textCell(estimateText(point.low) + ".." +
                                      (std::isinf(point.high) ? std::string("no limit") : estimateText(point.high)));
        interval.low = point.low;
        interval.high = point.high;
        row.cells.push_back(interval);
        row.cells.push_back(numberCell(std::to_string(point.runs), static_cast<double>(point.runs)));
        TableCell change;
        if (check) {
            // The row's cell stays blank unless a change starts at this very session; if several
            // did, the last would show. The word is needed beside the sign, since whether a rise
            // is slower depends on the figure. The cell's number keeps the percent unrounded.
            for (const LevelChange& step : check->changes)
                if (step.at == at) {
                    change = textCell(signedPercent(step.percent) + (step.slower ? " slower" : " faster"));
                    change.number = step.percent;
                    row.mark = step.slower ? "slower" : "faster";
                }
            row.cells.push_back(change);
        }
        // A change's mark takes precedence, so a bound where a level shifts is still marked slower
        // or faster.
        if (!point.estimate && row.mark.empty())
            row.mark = "bound";
        table.rows.push_back(row);
    }
    return table;
}

void appendSeriesText(std::string& out, const std::vector<Series>& machine)
{
    // All the series must be of one machine and node, because the heading is read from the first.
    // An empty list writes nothing, not even a heading.
    if (machine.empty())
        return;
    out += machineHeading(machine.front());
    for (const Series& series : machine) {
        out += "  " + printableText(series.build) + " " + printableText(series.figure) + " [" +
               printableText(series.unit) + "]: " + sessionsText(series.points.size()) + "\n";
        const std::string table = tableText(sessionsTable(series, nullptr));
        // Each line of the rendered table is indented by four spaces with its line end kept. A
        // last line without one is handled too: "a\nb" gives "    a\n" and then "    b", after
        // which at reaches the size and the loop ends.
        for (std::size_t at = 0; at < table.size();) {
            const std::size_t end = table.find('\n', at);
            out += "    " + table.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
            at = end == std::string::npos ? table.size() : end + 1;
        }
    }
}

void appendSeriesCsv(std::string& out, const std::vector<Series>& machine)
{
    // No header line is written here. The fields run machine class, node, build, figure, unit,
    // session, started, estimate, low, high, runs; the first five are the same for the whole
    // series, so they are quoted once and reused.
    for (const Series& series : machine) {
        const std::string key = csvField(series.machineClass) + "," + csvField(series.node) + "," +
                                csvField(series.build) + "," + csvField(series.figure) + "," + csvField(series.unit);
        for (const SessionPoint& point : series.points)
            out += key + "," + point.session + "," + csvField(point.started) + "," + exactText(point.estimate) + "," +
                   exactText(point.low) + "," + exactText(point.high) + "," + std::to_string(point.runs) + "\n";
    }
}

void appendSeriesJsonOpening(std::string& out)
{
    // The array is left open: the caller follows with appendSeriesJson for each machine and ends
    // with appendSeriesJsonClosing, so the document can be written piece by piece.
    out += "{\"format\": \"benchlog history\", \"version\": 1, \"series\": [";
}

void appendSeriesJson(std::string& out, const std::vector<Series>& machine, bool& first)
{
    // The caller sets first to true before the first machine and passes the same variable each
    // time. The comma goes before every series but the very first, so a machine with no series
    // leaves no stray comma.
    for (const Series& series : machine) {
        JsonValue entry = seriesKeyJson(series);
        JsonValue sessions = JsonValue::array();
        for (const SessionPoint& point : series.points)
            sessions.push_back({{"session", point.session},
                                {"started", jsonTextOrNull(point.started)},
                                {"estimate", jsonFiniteOrNull(point.estimate)},
                                {"ci_low", jsonFiniteOrNull(point.low)},
                                {"ci_high", jsonFiniteOrNull(point.high)},
                                {"runs", point.runs}});
        entry["sessions"] = std::move(sessions);
        out += (first ? "\n" : ",\n") + dumped(entry);
        first = false;
    }
}

void appendSeriesJsonClosing(std::string& out)
{
    // With no series at all this still gives valid JSON, an empty array.
    out += "\n]}\n";
}

const char* newestVerdictName(NewestVerdict verdict)
{
    // With no default case a compiler can warn when a new verdict is not handled. The underscore
    // form is for JSON; appendCheckText writes "not judged" itself.
    switch (verdict) {
    case NewestVerdict::Same:
        return "same";
    case NewestVerdict::Slower:
        return "slower";
    case NewestVerdict::Faster:
        return "faster";
    case NewestVerdict::NotJudged:
        break;
    }
    return "not_judged";
}

bool slowerInWindow(const Series& series, const SeriesCheck& check, std::size_t window)
{
    // A slower newest session counts whatever the window is.
    if (check.newest == NewestVerdict::Slower)
        return true;
    const std::size_t count = series.points.size();
    // Otherwise a slower change counts if it still holds and starts within the newest window
    // sessions. With 10 sessions and a window of 3, a change at 7 counts (10 - 7 = 3) and one at 6
    // does not. Testing at against count first keeps the unsigned subtraction from wrapping round.
    for (const LevelChange& change : check.changes)
        if (change.slower && change.holds && change.at < count && count - change.at <= window)
            return true;
    return false;
}

void appendCheckText(std::string& out, const std::vector<Series>& machine, const std::vector<SeriesCheck>& checks,
                     std::size_t window)
{
    if (machine.empty())
        return;
    out += machineHeading(machine.front());
    // Series and checks are paired by position, so both lists must be in the same order; the loop
    // stops at the end of the shorter.
    for (std::size_t at = 0; at < machine.size() && at < checks.size(); ++at) {
        const Series& series = machine[at];
        const SeriesCheck& check = checks[at];
        std::string verdict = check.newest == NewestVerdict::NotJudged ? "not judged" : newestVerdictName(check.newest);
        // The percent and its interval are shown only for a judged session, as the JSON does with
        // its nulls.
        if (check.newest != NewestVerdict::NotJudged)
            verdict += " (" + signedPercent(check.newestPercent) + ", " +
                       percentInterval(check.newestLow, check.newestHigh) + ")";
        // This is apart from the newest verdict: a newest session that is "same" can still follow
        // a slower change within the window, and the line then says both.
        if (slowerInWindow(series, check, window))
            verdict += ", SLOWER in the newest " + std::to_string(window);
        out += "  " + printableText(series.build) + " " + printableText(series.figure) + " [" +
               printableText(series.unit) + "]: " + sessionsText(series.points.size()) + ", " + std::to_string(check.changes.size()) +
               (check.changes.size() == 1 ? " change" : " changes") + "; newest " + verdict + "\n";
        for (const LevelChange& change : check.changes) {
            // A change whose index lies beyond the series is still listed, with "(no session)" in
            // place of the start and id.
            const SessionPoint* point = change.at < series.points.size() ? &series.points[change.at] : nullptr;
            out += "    from " + (point ? printableText(point->started) + " (session " + shortSession(point->session) + ")"
                                        : std::string("(no session)")) +
                   ": " + signedPercent(change.percent) + " (" + percentInterval(change.percentLow, change.percentHigh) +
                   "), " + (change.slower ? "slower" : "faster") + ", " + (change.holds ? "holds" : "since gone") + "\n";
        }
        if (!check.note.empty())
            out += "    note: " + printableText(check.note) + "\n";
    }
}

void appendCheckJsonOpening(std::string& out, const CheckOptions& options)
{
    // The options are written with the results so that a reader can tell by which limits they were
    // judged. The array stays open for appendCheckJson, and appendCheckJsonClosing must end it.
    out += "{\"format\": \"benchlog history check\", \"version\": 1, \"alpha\": " + formatted("%.17g", options.alpha) +
           ", \"threshold_percent\": " + formatted("%.17g", options.thresholdPercent) +
           ", \"window\": " + std::to_string(options.window) + ", \"series\": [";
}

void appendCheckJson(std::string& out, const std::vector<Series>& machine, const std::vector<SeriesCheck>& checks,
                     std::size_t window, bool& first)
{
    for (std::size_t at = 0; at < machine.size() && at < checks.size(); ++at) {
        const Series& series = machine[at];
        const SeriesCheck& check = checks[at];
        JsonValue entry = seriesKeyJson(series);
        // Here sessions is a count, whereas in the history's JSON the same key holds the array of
        // points.
        entry["sessions"] = series.points.size();
        JsonValue changes = JsonValue::array();
        for (const LevelChange& change : check.changes) {
            const SessionPoint* point = change.at < series.points.size() ? &series.points[change.at] : nullptr;
            // at is the index from 0 into the series' sessions. The session and its start are null
            // when that index has no point, while the percents are written regardless.
            changes.push_back({{"at", change.at},
                               {"session", point ? JsonValue(point->session) : JsonValue(nullptr)},
                               {"started", point ? jsonTextOrNull(point->started) : JsonValue(nullptr)},
                               {"percent", jsonFiniteOrNull(change.percent)},
                               {"percent_low", jsonFiniteOrNull(change.percentLow)},
                               {"percent_high", jsonFiniteOrNull(change.percentHigh)},
                               {"slower", change.slower},
                               {"holds", change.holds}});
        }
        entry["changes"] = std::move(changes);
        // Figures of a session that was not judged are written as null, so a leftover 0 cannot be
        // taken for a measured change of 0 %. The drift_sessions count and the note are written
        // either way.
        const bool judged = check.newest != NewestVerdict::NotJudged;
        entry["newest"] = {{"verdict", newestVerdictName(check.newest)},
                           {"percent", judged ? jsonFiniteOrNull(check.newestPercent) : JsonValue(nullptr)},
                           {"percent_low", judged ? jsonFiniteOrNull(check.newestLow) : JsonValue(nullptr)},
                           {"percent_high", judged ? jsonFiniteOrNull(check.newestHigh) : JsonValue(nullptr)},
                           {"p", judged ? jsonFiniteOrNull(check.p) : JsonValue(nullptr)},
                           {"judged_alpha", judged ? jsonFiniteOrNull(check.judgedAlpha) : JsonValue(nullptr)},
                           {"drift_percent", judged ? jsonFiniteOrNull(check.driftPercent) : JsonValue(nullptr)},
                           {"drift_sessions", check.driftSessions},
                           {"note", jsonTextOrNull(check.note)}};
        // The same function as in the text output, so both agree for the same window.
        entry["slower_in_window"] = slowerInWindow(series, check, window);
        out += (first ? "\n" : ",\n") + dumped(entry);
        first = false;
    }
}

void appendCheckJsonClosing(std::string& out, bool slower, std::size_t seriesCount)
{
    // The totals come last because the entries are written machine by machine. The caller has to
    // gather both, since appendCheckJson carries nothing over but first.
    out += "\n], \"series_checked\": " + std::to_string(seriesCount) + ", \"slower\": " + (slower ? "true" : "false") +
           "}\n";
}
