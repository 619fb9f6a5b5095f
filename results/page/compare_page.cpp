// The change axis is linear in percent, symmetric about 0, as wide as the widest finite end or
// twice the threshold, rounded up to a round percent, and at most 200 % either way: beyond it an
// end is drawn at the edge.
#include "results/page/compare_page.h"

#include <algorithm>
#include <cmath>

#include "results/analysis/number_text.h"
#include "results/analysis/session_drift.h"
#include "results/analysis/weighted_total.h"
#include "results/chart/svg_writer.h"
#include "results/page/html_page.h"

namespace {

// Words and draws a finished comparison as one HTML page; verdicts are read here, not computed.
// comparePage sorts the figures by verdict, puts the answer and the changed figures into the
// header, then adds sections for the rules, the plot, the table and the unmatched keys. driftText
// and falseAlarmText word the rules for the first of these, and forestPlotSvg returns the drawing
// for the second. They share no state beyond the comparison and the rule passed in, so the parts
// agree only while all of them get the same pair.
std::string driftText(const Comparison& comparison, const CompareRule& rule)
{
    // Interleaved runs return at once, so historyNotes are not shown for them.
    if (!rule.separateSessions)
        return "BASE and NEW are one session, their runs interleaved: no drift between sessions is allowed for.";
    // The largest count, not a sum: figures that learnt from 4 and from 9 sessions give 9. 0 means
    // that no figure took its drift from history, which selects the assumed wording below.
    std::size_t learnt = 0;
    for (const FigureComparison& figure : comparison.figures)
        if (figure.drift == DriftSource::History)
            learnt = std::max(learnt, figure.driftSessions);
    std::string text;
    if (learnt > 0)
        text = "BASE and NEW are separate sessions: each test holds the drift between sessions learnt from " +
               std::to_string(learnt) + " sessions (--history).";
    else
        text = formatted("BASE and NEW are separate sessions: each test holds a drift between sessions assumed at "
                         "%g %% of the figure, since no --history told it (or run both builds interleaved in one "
                         "session: run --builds).",
                         assumedDriftShare * 100.0);
    for (const std::string& note : comparison.historyNotes)
        text += " " + note;
    return text;
}

// Words the rule by which alpha is shared out over the family of tests, so its branches have to
// follow the method that the comparison really used.
std::string falseAlarmText(const Comparison& comparison, const CompareRule& rule)
{
    bool weighted = false;
    for (const FigureComparison& figure : comparison.figures)
        weighted = weighted || isWeightedTotal(figure.key);
    // A weighted total among the figures decides the wording before familyMethod is looked at. The
    // text is expanded here and handed on as a %s argument, so its percent sign is not read as a
    // format again.
    const std::string how = weighted ? formatted("the weighted total of the record sizes first, with %g %% of it, then "
                                                 "one level for the others under the drift they share",
                                                 weightedTotalAlphaShare * 100.0)
                            : comparison.familyMethod == "common_drift"
                                ? "one level for them all, under the drift they share"
                                : "Holm's levels over them";
    // alpha is a share and is multiplied by 100 (0.05 prints as 5 %), while thresholdPercent is in
    // percent already. The count is familySize and not the number of figures, because a rate and
    // its seconds count once.
    return formatted("The status keeps its false alarms to at most %g %%: at most that share of comparisons of unchanged "
                     "builds calls any of these %zu spans changed (%s; a rate and its seconds are one span). A change "
                     "must also reach %g %% to be called one; same (< X %%) says a change above X lies outside its "
                     "interval.",
                     rule.alpha * 100.0, comparison.familySize, how.c_str(), rule.thresholdPercent);
}

}  // namespace

// SVG paints later elements over earlier ones, so the order of the appends matters: band, zero
// line, ticks, then the rows with each interval before its point. Without figures the axis is
// still drawn, over no rows.
std::string forestPlotSvg(const Comparison& comparison, const CompareRule& rule)
{
    // Three columns side by side, 300 + 380 + 170 = 850 wide: labels, plot, verdicts. top leaves
    // room for the axis caption above the first row.
    constexpr double labelWidth = 300, plotWidth = 380, verdictWidth = 170, rowHeight = 18, top = 34;
    // Starting at twice the threshold keeps the band within the middle half of the axis until the
    // 200 % cap takes effect. The floor of 5 also keeps reach above zero, which x divides by.
    double reach = std::max(2 * rule.thresholdPercent, 5.0);
    // Missing and infinite values are passed over; a single infinite end would otherwise push the
    // axis to its last step.
    for (const FigureComparison& figure : comparison.figures)
        for (const std::optional<double>& end : {figure.changePercent, figure.changeLowPercent, figure.changeHighPercent})
            if (end && std::isfinite(*end))
                reach = std::max(reach, std::fabs(*end));
    // A round reach, so the ticks read as round percents.
    for (const double round : {5.0, 10.0, 20.0, 25.0, 50.0, 100.0, 200.0})
        if (round >= reach || round == 200.0) {
            // Takes the first step that is large enough: 12.4 gives 20, 25 stays 25, and 340 gets
            // 200 because the last step is accepted whatever the reach. Without the break the
            // larger steps would overwrite it.
            reach = round;
            break;
        }
    // Maps a percent to a horizontal position, clamped to the axis. With a reach of 20, -20 lands
    // at 300, 0 at 490, 5 at 300 + 25 / 40 * 380 = 537.5, and 35 at the right edge, 680. clamp
    // does not catch a NaN, so the callers test isfinite on the figures' values first.
    const auto x = [&](double percent) {
        return labelWidth + (std::clamp(percent, -reach, reach) + reach) / (2 * reach) * plotWidth;
    };
    // The 26 below the rows hold the tick labels, whose baseline is 16 under the last row. Ten
    // figures give 34 + 180 + 26 = 240.
    const double height = top + rowHeight * static_cast<double>(comparison.figures.size()) + 26;
    const double width = labelWidth + plotWidth + verdictWidth;
    // The viewBox repeats width and height, so one unit of the drawing is one pixel at its natural
    // size. aria-labelledby refers to the title by id, so a page can hold only one such plot
    // without a second id.
    std::string svg = "<svg class=\"plot forest\" width=\"" + coordinate(width) + "\" height=\"" + coordinate(height) +
                      "\" viewBox=\"0 0 " + coordinate(width) + " " + coordinate(height) +
                      "\" role=\"img\" aria-labelledby=\"forest-title\">";
    svg += "<title id=\"forest-title\">" +
           htmlText(formatted("Change of each figure, NEW against BASE, in %%, with its interval; the shaded band is "
                              "the threshold of %g %% either way; the table below gives every number.",
                              rule.thresholdPercent)) +
           "</title>";
    const double bottom = top + rowHeight * static_cast<double>(comparison.figures.size());
    // Both edges go through x, so the band follows the scale: a threshold of 5 with a reach of 20
    // runs from 442.5 to 537.5, 95 wide. It starts 4 above the rows, which the height adds back.
    svg += "<rect class=\"band\" x=\"" + coordinate(x(-rule.thresholdPercent)) + "\" y=\"" + coordinate(top - 4) +
           "\" width=\"" + coordinate(x(rule.thresholdPercent) - x(-rule.thresholdPercent)) + "\" height=\"" +
           coordinate(bottom - top + 4) + "\"/>";
    svg += "<line class=\"zero\" x1=\"" + coordinate(x(0)) + "\" x2=\"" + coordinate(x(0)) + "\" y1=\"" +
           coordinate(top - 6) + "\" y2=\"" + coordinate(bottom) + "\"/>";
    // Ticks stand at the ends, halfway and at 0, so a reach of 20 reads -20, -10, +0, +10, +20;
    // the plus flag signs the zero too.
    for (const double tick : {-reach, -reach / 2, 0.0, reach / 2, reach}) {
        svg += "<text x=\"" + coordinate(x(tick)) + "\" y=\"" + coordinate(bottom + 16) + "\" text-anchor=\"middle\">" +
               htmlText(formatted("%+.0f %%", tick)) + "</text>";
    }
    // The change is that of the figure's own value, so for a rate a slowdown is negative and
    // points left. The caption has to say so, since one axis serves both kinds.
    svg += "<text x=\"" + coordinate(labelWidth + plotWidth / 2) + "\" y=\"14\" text-anchor=\"middle\">" +
           htmlText("change, NEW against BASE (slower to the right for seconds, to the left for rates)") + "</text>";
    for (std::size_t f = 0; f < comparison.figures.size(); ++f) {
        const FigureComparison& figure = comparison.figures[f];
        // The middle of the row: 43 for the first, 61 for the second. Text is placed 4 lower
        // because its y is the baseline.
        const double y = top + rowHeight * static_cast<double>(f) + rowHeight / 2;
        // The leading space is part of the value, since tone is appended to a class name that is
        // already there. Verdicts other than slower and faster add no class.
        const std::string tone = figure.verdict == Verdict::Slower ? " bad" : figure.verdict == Verdict::Faster ? " good" : "";
        // data-figure keeps the whole key, whereas the visible label may be shortened.
        svg += "<g class=\"row" + tone + "\" data-figure=\"" + htmlText(figureKeyText(figure.key)) + "\" data-verdict=\"" +
               htmlText(verdictName(figure.verdict)) + "\">";
        // Shortening comes before escaping: cutting escaped text could split an entity such as
        // &amp; and would count its letters as width.
        svg += "<text x=\"" + coordinate(labelWidth - 8) + "\" y=\"" + coordinate(y + 4) + "\" text-anchor=\"end\">" +
               htmlText(shortenedToFit(visibleText(figureKeyText(figure.key)), labelWidth - 12, 11)) + "</text>";
        // An interval needs both ends and a finite lower one. An infinite upper end is drawn to
        // the right edge, just as a finite end beyond the reach is.
        if (figure.changeLowPercent && figure.changeHighPercent && std::isfinite(*figure.changeLowPercent)) {
            const double x1 = x(*figure.changeLowPercent);
            const double x2 = x(std::isfinite(*figure.changeHighPercent) ? *figure.changeHighPercent : reach);
            // One path draws three strokes: a cap 8 high at the lower end, the line across, and a
            // cap at the upper end.
            svg += "<path class=\"ci" + tone + "\" d=\"M" + coordinate(x1) + " " + coordinate(y - 4) + "v8M" +
                   coordinate(x1) + " " + coordinate(y) + "H" + coordinate(x2) + "M" + coordinate(x2) + " " +
                   coordinate(y - 4) + "v8\"/>";
        }
        // A change that is missing or infinite gets no point, but its row keeps the label and the
        // verdict.
        if (figure.changePercent && std::isfinite(*figure.changePercent))
            svg += "<circle class=\"point" + tone + "\" cx=\"" + coordinate(x(*figure.changePercent)) + "\" cy=\"" +
                   coordinate(y) + "\" r=\"3.2\"/>";
        // Closes the group opened at the start of the row, so it must run for every figure,
        // whatever was drawn between.
        svg += "<text x=\"" + coordinate(labelWidth + plotWidth + 10) + "\" y=\"" + coordinate(y + 4) + "\">" +
               htmlText(verdictText(figure)) + "</text></g>";
    }
    return svg + "</svg>";
}

std::string comparePage(const Comparison& comparison, const CompareRule& rule, const CompareSources& sources)
{
    // These point into comparison.figures, which is const here and outlives the page being built.
    std::vector<const FigureComparison*> slower;
    std::vector<const FigureComparison*> faster;
    std::size_t same = 0;
    std::size_t unjudged = 0;
    // Whatever is not slower, faster or same counts as unjudged, a verdict added later included,
    // so the four groups add up to the number of figures.
    for (const FigureComparison& figure : comparison.figures) {
        if (figure.verdict == Verdict::Slower)
            slower.push_back(&figure);
        else if (figure.verdict == Verdict::Faster)
            faster.push_back(&figure);
        else if (figure.verdict == Verdict::Same)
            ++same;
        else
            ++unjudged;
    }
    const std::size_t total = comparison.figures.size();
    std::string answer;
    // With 12 figures, 2 slower, 1 faster, 8 the same and 1 unjudged, the answer reads "NEW is
    // slower than BASE in 2 of 12 figures; 1 faster, 8 the same, 1 without a verdict. The exit
    // status is 1."
    if (!slower.empty())
        answer = "NEW is slower than BASE in " + std::to_string(slower.size()) + " of " + std::to_string(total) +
                 " figures";
    else
        answer = "No figure of NEW is slower than BASE (" + std::to_string(total) + " figures compared)";
    // The status is worded from the slower list alone; faster or unjudged figures leave it at 0.
    // If the command's own rule for its status changes, this sentence has to change with it.
    answer += "; " + std::to_string(faster.size()) + " faster, " + std::to_string(same) + " the same" +
              (unjudged > 0 ? ", " + std::to_string(unjudged) + " without a verdict" : "") + ". The exit status is " +
              (slower.empty() ? "0." : "1.");
    const std::string title = "benchlog compare: " + sources.newPath + " against " + sources.basePath;
    std::string body = "<header>\n<h1>" + htmlText(title) + "</h1>\n<p class=\"answer " +
                       (slower.empty() ? "good" : "bad") + "\" data-answer=\"compare\">" + htmlText(answer) + "</p>\n";
    // what is both the class of the list item and the word shown in it, so it has to be a valid
    // class name.
    const auto listOf = [](const std::vector<const FigureComparison*>& figures, const char* what) {
        std::string out;
        for (const FigureComparison* figure : figures) {
            // The interval is preferred; a figure that lacks either end shows its p value instead,
            // and one without both shows the change alone.
            const std::string interval =
                figure->changeLowPercent && figure->changeHighPercent
                    ? " (interval " + changePercentText(figure->changeLowPercent) + " .. " + changePercentText(figure->changeHighPercent) + ")"
                    : figure->p ? formatted(" (p %.3g)", *figure->p) : "";
            out += "<li class=\"" + std::string(what) + "\">" + htmlText(figureKeyText(figure->key)) + ": " +
                   htmlText(what) + ", " + htmlText(changePercentText(figure->changePercent) + interval) + "</li>\n";
        }
        return out;
    };
    const std::string findings = listOf(slower, "slower") + listOf(faster, "faster");
    if (!findings.empty())
        body += "<ul class=\"findings\">\n" + findings + "</ul>\n";
    body += "</header>\n<main>\n";
    std::vector<std::pair<std::string, std::string>> facts = {{"base", sources.basePath}, {"new", sources.newPath}};
    // Naming a build on one side is enough for this fact to appear; the side without a name then
    // reads "every build".
    if (!comparison.baseBuild.empty() || !comparison.newBuild.empty())
        facts.push_back({"builds", "base " + (comparison.baseBuild.empty() ? std::string("every build") : comparison.baseBuild) +
                                       "; new " + (comparison.newBuild.empty() ? std::string("every build") : comparison.newBuild)});
    std::string how = "<dl class=\"facts\">\n";
    for (const auto& [name, value] : facts)
        how += "<dt>" + htmlText(name) + "</dt><dd>" + htmlText(value) + "</dd>\n";
    how += "</dl>\n" + paragraph(driftText(comparison, rule)) + paragraph(falseAlarmText(comparison, rule));
    how += paragraph("same (< X %): a change of X % or more would have been told apart by that figure's interval; "
                     "smaller changes are not ruled out.",
                     "note");
    body += pageSection("how", "How it was judged", how);
    // The plot goes in as markup, unescaped; forestPlotSvg has already escaped the texts inside
    // it.
    body += pageSection("forest", "Changes",
                        "<figure>\n<div class=\"scroll\">" + forestPlotSvg(comparison, rule) +
                            "</div>\n<figcaption>Each figure's change with its interval (a point alone where the "
                            "rank test judged it); the table below is its text.</figcaption>\n</figure>\n");
    body += pageSection("figures", "Every figure",
                        "<div class=\"scroll\">\n" +
                            tableHtml(wideComparison(comparison, rule), {"comparison", "sortable filterable", "", {}}) +
                            "</div>\n");
    // These keys have no partner and so no change. They are not part of the total in the answer,
    // which counts comparison.figures only.
    std::string unmatched;
    for (const FigureKey& key : comparison.onlyInBase)
        unmatched += "<li>only in base: " + htmlText(figureKeyText(key)) + "</li>\n";
    for (const FigureKey& key : comparison.onlyInNew)
        unmatched += "<li>only in new: " + htmlText(figureKeyText(key)) + "</li>\n";
    if (!unmatched.empty())
        body += pageSection("unmatched", "Not compared", "<ul>\n" + unmatched + "</ul>\n");
    body += "</main>\n";
    return htmlPage(title, body);
}
