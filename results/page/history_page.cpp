// Every name on the page (class, node, build, figure, session) comes from the store of sessions
// and is escaped by htmlText or tableHtml.
#include "results/page/history_page.h"

#include <cmath>

#include "results/analysis/number_text.h"
#include "results/chart/history_chart.h"
#include "results/page/html_page.h"

namespace {

// The sign is printed for rises too, so 12.34 gives "+12.3 %" and -0.5 gives "-0.5 %". An infinite
// percentage leaves before the formatting, as a word with its sign.
std::string signedPercent(double percent)
{
    if (!std::isfinite(percent))
        return percent > 0 ? "+inf %" : "-inf %";
    return formatted("%+.1f %%", percent);
}

// Sessions are indexed from 0 but named from 1, so at 6 gives "session 7". The brackets hold the
// start time, or the point's session text where no start was recorded.
std::string sessionName(const Series& series, std::size_t at)
{
    // An index past the series' points still gets its number, without brackets, instead of reading
    // outside the vector.
    if (at >= series.points.size())
        return "session " + std::to_string(at + 1);
    const SessionPoint& point = series.points[at];
    return "session " + std::to_string(at + 1) + " (" + (point.started.empty() ? point.session : point.started) + ")";
}

const char* newestName(NewestVerdict verdict)
{
    // There is no default case, so a compiler that warns of unhandled enumerators can point here
    // when a verdict is added. The return after the switch serves a value outside the enumeration.
    switch (verdict) {
    case NewestVerdict::Same: return "same";
    case NewestVerdict::Slower: return "slower";
    case NewestVerdict::Faster: return "faster";
    case NewestVerdict::NotJudged: return "not judged";
    }
    return "";
}

// The result is plain text, not markup: historyPage escapes it with htmlText in the list at the
// top and through paragraph in the series' section, so both places word the verdict alike.
std::string newestText(const SeriesCheck& check)
{
    std::string text = std::string("newest sessions: ") + newestName(check.newest);
    // The change, its interval, p and the drift are printed only for a judged series. The note
    // below is added in either case, so a series that was not judged can still say why.
    if (check.newest != NewestVerdict::NotJudged) {
        text += ", " + signedPercent(check.newestPercent) + " (" + signedPercent(check.newestLow) + " .. " +
                signedPercent(check.newestHigh) + ")";
        text += formatted(", p %.3g judged at %.3g", check.p, check.judgedAlpha);
        text += formatted("; drift between sessions %.1f %% (sd), learnt from %zu sessions", check.driftPercent,
                          check.driftSessions);
    }
    if (!check.note.empty())
        text += "; " + check.note;
    return text;
}

}  // namespace

// The words come from the flags slower and holds, not from the sign of percent, so whoever fills a
// LevelChange must keep them in agreement. The text is unescaped, and session names are part of
// it.
std::string changeText(const Series& series, const LevelChange& change)
{
    return signedPercent(change.percent) + " (" + signedPercent(change.percentLow) + " .. " +
           signedPercent(change.percentHigh) + ") from " + sessionName(series, change.at) + ", " +
           (change.slower ? "slower" : "faster") + (change.holds ? ", still holding" : ", since undone");
}

std::string historyPage(const std::vector<Series>& series, const std::vector<SeriesCheck>& checks,
                        const std::string& title)
{
    // Null means the series has no check, which holds for every series when checks is empty. The
    // pointers lead into the caller's vector, which stays unchanged while the page is built.
    const auto checkOf = [&](std::size_t s) { return s < checks.size() ? &checks[s] : nullptr; };
    std::vector<std::size_t> slower;
    std::vector<std::size_t> faster;
    std::size_t changePoints = 0;
    // This pass runs before any markup is built because the answer at the top needs the totals.
    // The lists hold indices into series, in its order; a verdict of Same or NotJudged enters
    // neither.
    for (std::size_t s = 0; s < series.size(); ++s)
        if (const SeriesCheck* check = checkOf(s)) {
            changePoints += check->changes.size();
            if (check->newest == NewestVerdict::Slower)
                slower.push_back(s);
            else if (check->newest == NewestVerdict::Faster)
                faster.push_back(s);
        }
    // With three series, one slower and two faster, and four change points in all, the answer
    // reads "1 of 3 series got slower in the newest sessions; 2 faster; 4 change points over the
    // whole history."
    std::string answer;
    if (checks.empty())
        answer = std::to_string(series.size()) + " series, not judged";
    else if (!slower.empty())
        answer = std::to_string(slower.size()) + " of " + std::to_string(series.size()) +
                 " series got slower in the newest sessions";
    else
        answer = "No series got slower in the newest sessions (" + std::to_string(series.size()) + " series)";
    if (!checks.empty())
        answer += "; " + std::to_string(faster.size()) + " faster; " + std::to_string(changePoints) +
                  (changePoints == 1 ? " change point" : " change points") + " over the whole history.";
    std::string body = "<header>\n<h1>" + htmlText(title) + "</h1>\n<p class=\"answer " +
                       (slower.empty() ? "good" : "bad") + "\" data-answer=\"history\">" + htmlText(answer) + "</p>\n";
    if (!slower.empty() || !faster.empty()) {
        body += "<ul class=\"findings\">\n";
        // The loop takes the lists by address so that comparing with &slower tells which class an
        // item gets. Indexing checks directly is in range here, since an index entered a list only
        // where checkOf found a check.
        for (const std::vector<std::size_t>* list : {&slower, &faster})
            for (const std::size_t s : *list)
                body += "<li class=\"" + std::string(list == &slower ? "slower" : "faster") + "\">" +
                        htmlText(seriesName(series[s]) + ": " + newestText(checks[s])) + "</li>\n";
        body += "</ul>\n";
    }
    body += "</header>\n<main>\n";
    body += pageSection("chart", "Trend",
                        inlineChart(historyChartSvg(series, checks, title),
                                    "Each session's estimate with its 95 % interval (a bound as its limits), the change "
                                    "points marked; the tables below are its text."));
    for (std::size_t s = 0; s < series.size(); ++s) {
        const SeriesCheck* check = checkOf(s);
        std::string contents;
        if (check) {
            if (check->changes.empty()) {
                contents += paragraph("No change point over its " + std::to_string(series[s].points.size()) + " sessions.");
            } else {
                contents += "<ul class=\"findings\">\n";
                // The attribute data-change-at carries the index from 0 while the text counts from
                // 1: a change at 6 has the value "6" and reads "session 7".
                for (const LevelChange& change : check->changes)
                    contents += "<li class=\"" + std::string(change.slower ? "slower" : "faster") +
                                "\" data-change-at=\"" + std::to_string(change.at) + "\">Change point: " +
                                htmlText(changeText(series[s], change)) + "</li>\n";
                contents += "</ul>\n";
            }
            contents += paragraph(newestText(*check), "note");
        }
        // A series without a check still gets its table, with a null check passed on. The word
        // sortable is the class by which the page's script finds tables, and ids use the series'
        // position so that equal names cannot collide.
        contents += "<div class=\"scroll\">\n" +
                    tableHtml(sessionsTable(series[s], check), {"series-" + std::to_string(s + 1) + "-sessions", "sortable", "", {}}) +
                    "</div>\n";
        body += pageSection("series-" + std::to_string(s + 1), seriesName(series[s]), contents);
    }
    body += "</main>\n";
    return htmlPage(title, body);
}
