// The comparison as a person or a program reads it: a narrow table that fits 100 columns, a wide
// one of one column per key field, and the JSON document ("format": "benchlog-compare").
#include "results/analysis/comparison_table.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "results/analysis/exact_rank_test.h"
#include "results/analysis/number_text.h"
#include "results/analysis/session_drift.h"
#include "results/formats/json.h"

namespace {

// The wide table's estimate column: a bound has only limits, shown as run shows them.
std::string wideEstimateText(const FigureComparison&, const std::optional<SideEstimate>& estimate)
{
    // No estimate leaves the cell blank, and estimateCell in wideComparison then gives it no
    // number either.
    if (!estimate)
        return "";
    // A bound goes out as its two limits, low..high, because its estimate field holds nothing to
    // show.
    if (estimate->bound)
        return estimateText(estimate->ciLow) + ".." + estimateText(estimate->ciHigh);
    return columnEstimateText(estimate->estimate, 12);
}

// What a side shows: its mean estimate where it has one, "bound" where its runs only bound the
// span (its limits are in --wide and --json, as run shows them), else the median printed.
std::string sideText(const FigureComparison&, const std::optional<SideEstimate>& estimate,
                     const std::optional<double>& median, int decimals, std::size_t width)
{
    // The bound has to be asked about first: it too is a SideEstimate, so the next test would
    // print its estimate field as if it were a mean.
    if (estimate && estimate->bound)
        return "bound";
    if (estimate)
        return columnEstimateText(estimate->estimate, width);
    // Without an estimate the printed median stands in, with as many decimals as the runs printed;
    // it may itself be none, where every value was "n/a".
    return printedMedianText(median, decimals, width);
}


// An end of the change's interval in 4 characters: a tenth of a percent where the change is that
// small, whole percents up to 999, and ">999" beyond. No span is shorter than nothing, so no
// change goes below -100 %, whatever the t interval's arithmetic reaches.
std::string intervalEndText(double change)
{
    // The limit is 999.5 and not 1000 because "%+.0f" would round 999.5 up to "+1000", five
    // characters. Infinity passes this test too, so it never reaches the formats below.
    if (change >= 999.5)
        return std::isinf(change) ? "+inf" : ">999";
    change = std::max(change, -100.0);
    // The change of format is at 9.95, where one decimal would round up to "+10.0" and take five
    // characters: 9.94 gives "+9.9", 9.96 gives "+10". The lower clamp gives "-100", which still
    // fits in four.
    return std::fabs(change) < 9.95 ? formatted("%+.1f", change) : formatted("%+.0f", change);
}

// Both ends are at most 4 characters, so with the two dots the text is at most 10, the width the
// narrow table allows for it: -3.2 and 12.4 give "-3.2..+12".
std::string changeIntervalText(const FigureComparison& figure)
{
    // An interval with one end missing is shown as none at all; wideComparison takes the empty
    // text as the sign that there are no ends to attach to its cell.
    if (!figure.changeLowPercent || !figure.changeHighPercent)
        return "";
    return intervalEndText(*figure.changeLowPercent) + ".." + intervalEndText(*figure.changeHighPercent);
}

// Three significant digits, so 0.01234 gives "0.0123"; below 0.001 only the limit is shown. The
// exact p stays available in the wide table's cell number and in the JSON.
std::string pText(const std::optional<double>& p)
{
    if (!p)
        return "";
    return *p < 0.001 ? "<0.001" : formatted("%.3g", *p);
}

// The least change a "same" could have seen: "same (< 3.2 %)"; where no change of any size
// could have been told apart, it says so instead of printing an unbounded percentage.
std::string detectableText(double percent)
{
    // This comes before the formats because they would print infinity as "inf" and 999.5 as
    // "1000".
    if (!std::isfinite(percent) || percent >= 999.5)
        return "same (too few to tell)";
    // As in intervalEndText, 9.95 is where one decimal would round up to 10.0: 9.94 reads "< 9.9
    // %", 9.96 reads "< 10 %".
    return percent < 9.95 ? formatted("same (< %.1f %%)", percent) : formatted("same (< %.0f %%)", percent);
}

// The wide table says beside "too few runs" how many a verdict needs; the narrow one has no room
// and says it in its footnote.
std::string runsNeededText(const FigureComparison& figure, const CompareRule& rule)
{
    // The text begins with a blank because wideComparison appends it straight to the verdict: with
    // the default rule it is " (5 needed)".
    if (figure.verdict != Verdict::TooFewRuns)
        return "";
    return " (" + std::to_string(rule.minimumRuns) + " needed)";
}

// The narrow table's last numbers: the interval where the difference of means was the test, the
// U test's p where that was.
std::string evidenceText(const FigureComparison& figure)
{
    // Limits from the bounds' test share this column with the intervals of the means;
    // narrowComparison tells the two apart in separate notes.
    if (figure.test == CompareTest::DifferenceOfMeans || figure.test == CompareTest::Bounds)
        return changeIntervalText(figure);
    // What is left is a U test or no test. The prefix "p " marks the number as no interval, and it
    // is dropped with an empty p so that an untested figure's cell stays blank.
    const std::string p = pText(figure.p);
    return p.empty() ? "" : "p " + p;
}

// The interval's level in percent, as the footnote and the JSON name it.
double intervalLevelPercent(const CompareRule& rule)
{
    return (1.0 - rule.alpha) * 100.0;
}

// What a narrow table's section heading names: the build (or program) and the file size.
std::string sectionText(const FigureKey& key)
{
    // The build, where the key holds one, replaces the program rather than joining it.
    // narrowComparison starts a new section whenever this text changes, so whatever is left out
    // here also stops separating sections.
    std::string text = key.build.empty() ? key.program : key.build;
    if (!key.fileMb.empty())
        text += " " + key.fileMb + " MB";
    return text;
}

std::string figureText(const FigureKey& key)
{
    // The unit is part of the text because a figure's seconds and its rate are two rows that could
    // otherwise read alike; name and unit alone give "random_copy_array B/s".
    std::string text = key.name;
    if (!key.recordSize.empty())
        text += " " + key.recordSize;
    return text + " " + key.unit;
}


// Above the table, where builds were chosen: the section headings then name the program only.
void appendChosenBuilds(std::string& out, const Comparison& comparison)
{
    if (comparison.baseBuild.empty() && comparison.newBuild.empty())
        return;
    // With a build chosen on one side only, the other side still has to be named: base "orvane"
    // and no choice for new give "base: orvane; new: every build".
    const auto chosen = [](const std::string& build) { return build.empty() ? std::string("every build") : build; };
    out += "base: " + chosen(comparison.baseBuild) + "; new: " + chosen(comparison.newBuild) + "\n";
}

// Figures found on one side only have no row in either table, so both table functions end with
// these lines; otherwise such a figure would vanish without a word. The JSON lists them as
// only_in_base and only_in_new.
void appendUnmatched(std::string& out, const Comparison& comparison)
{
    for (const FigureKey& key : comparison.onlyInBase)
        out += "only in base: " + figureKeyText(key) + "\n";
    for (const FigureKey& key : comparison.onlyInNew)
        out += "only in new: " + figureKeyText(key) + "\n";
}

// A note of the history in lines of at most 100 columns, broken at spaces, the later ones
// indented (a path with no space in it stays whole); the table ends each note's last line.
std::string wrappedNote(const std::string& note)
{
    // Finished lines gather in out and the one being filled in line. Words are added greedily, and
    // a line is moved to out only when the next word would not fit.
    std::string out;
    std::string line;
    std::size_t at = 0;
    while (at < note.size()) {
        std::size_t end = note.find(' ', at);
        if (end == std::string::npos)
            end = note.size();
        const std::string word = note.substr(at, end - at);
        // The 1 is the blank before the word: a line of 95 characters takes a word of 4 (95 + 1 +
        // 4 = 100) but not one of 5. The test for an empty line keeps an overlong first word from
        // putting out an empty line before it.
        if (!line.empty() && line.size() + 1 + word.size() > 100) {
            out += line + "\n";
            line = "  ";
        } else if (!line.empty() && line != "  ") {
            // A blank goes between words only, not before the first one and not after the two
            // blanks that indent a continued line.
            line += " ";
        }
        line += word;
        // Steps over the blank just found; after the last word, where end is note.size(), it
        // passes the end of the note and so ends the loop.
        at = end + 1;
    }
    return out + line;
}

// The level the spans compared by their means were judged at (the bounds', a fifth of alpha's
// share, only where there are none).
double familyLevelOf(const Comparison& comparison)
{
    // The first match stands for them all, which holds where the spans share one level. Holm's
    // steps give each its own, so narrowComparison calls this only for the notes on a weighted
    // total or a common drift, not for Holm's.
    for (const FigureComparison& figure : comparison.figures)
        if (figure.judgedAlpha && figure.test == CompareTest::DifferenceOfMeans && !isWeightedTotal(figure.key))
            return *figure.judgedAlpha;
    // Reached when no span was compared by its means; any other judged figure's level is then
    // taken, still leaving out the weighted totals, which have their own level.
    for (const FigureComparison& figure : comparison.figures)
        if (figure.judgedAlpha && !isWeightedTotal(figure.key))
            return *figure.judgedAlpha;
    return 0.0;
}

// The level the weighted totals were judged at; none where there is none.
std::optional<double> weightedLevelOf(const Comparison& comparison)
{
    // narrowComparison also uses the answer as a yes or no: none means that no weighted total was
    // judged, and both notes about such totals are left out.
    for (const FigureComparison& figure : comparison.figures)
        if (figure.judgedAlpha && isWeightedTotal(figure.key))
            return *figure.judgedAlpha;
    return std::nullopt;
}

std::string learntDriftText(double least, double most, std::size_t sessions)
{
    // Two ends less than 0.05 apart are shown as one number, the lower: 3.21 and 3.24 read "3.2
    // %", while 2.1 and 3.4 read "2.1 to 3.4 %".
    const std::string range = std::fabs(most - least) < 0.05 ? formatted("%.1f %%", least)
                                                              : formatted("%.1f to %.1f %%", least, most);
    return formatted("separate sessions: drift between sessions learnt from %zu sessions (--history): %s", sessions,
                     range.c_str());
}

// The estimates fit 9 characters, the change 8, the interval 10 (p 8) and the verdict 22 (the
// count of runs a verdict needs is in the footnote), so that with the longest figure our programs
// print (random_copy_array B/s) a row stays within 100 columns.
constexpr std::size_t medianWidth = 9;

// A short fixed word for each verdict, kept with the row apart from the text of its cells, so it
// stays the same when verdictText adds a percentage. With no default case, a compiler that checks
// switches over enums can point out a Verdict added without a mark.
const char* verdictMark(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Slower: return "slower";
    case Verdict::Faster: return "faster";
    case Verdict::Same: return "same";
    case Verdict::TooFewRuns: return "too-few";
    case Verdict::ZeroReading: return "zero";
    case Verdict::NotJudged: return "not-judged";
    }
    return "";
}

// The cell carries the rounded text for a reader and the unrounded number beside it; where the
// number is none, only the text is set.
TableCell optionalNumberCell(std::string text, const std::optional<double>& number)
{
    TableCell cell = textCell(std::move(text));
    cell.number = number;
    return cell;
}

// Text left-aligned, numbers right-aligned, two blanks between the columns.
TableColumn comparisonColumn(const std::string& key, const std::string& header, bool numeric, bool first = false)
{
    return {key, header, numeric ? Align::Right : Align::Left, "", 0, first ? "" : "  ", false};
}

}  // namespace

std::string changePercentText(const std::optional<double>& change)
{
    if (!change)
        return "";
    // Infinity is handled first, since the size test below would send it to the exponent format.
    if (!std::isfinite(*change))
        return *change > 0 ? "+inf %" : "-inf %";
    // Both formats keep usual changes within the 8 characters of the narrow column: 999.9 gives
    // "+999.9 %", and from 999.95, which could round to "+1000.0 %", 1234 gives "+1e+03 %".
    return std::fabs(*change) < 999.95 ? formatted("%+.1f %%", *change) : formatted("%+.0e %%", *change);
}

// The narrow table's heading and row label joined in one line, for figures that stand outside any
// section.
std::string figureKeyText(const FigureKey& key)
{
    return sectionText(key) + " " + figureText(key);
}

std::string verdictText(const FigureComparison& figure)
{
    // Only a "same" that rests on an interval has a detectablePercent; one from a U test has none
    // and keeps its plain name.
    if (figure.verdict == Verdict::Same && figure.detectablePercent)
        return detectableText(*figure.detectablePercent);
    return verdictName(figure.verdict);
}

// Goes through the figures once, adding a heading where the section changes and a row for each
// figure, and noting on the way which tests, bounds and drifts occur. The footnotes are then
// chosen from what was noted, so that they explain only what the table shows. Figures of one
// section must stand next to each other in comparison.figures, or its heading appears again.
Table narrowComparison(const Comparison& comparison, const CompareRule& rule)
{
    Table table{"Every figure matched, NEW against BASE, section by section",
                {comparisonColumn("figure", "figure", false, true), comparisonColumn("runs", "runs", true),
                 comparisonColumn("base", "base", true), comparisonColumn("new", "new", true),
                 comparisonColumn("change", "change", true), comparisonColumn("interval_p", "interval/p", true),
                 comparisonColumn("verdict", "verdict", false)},
                {}};
    std::string section;
    bool anyInterval = false;
    bool anyRankTest = false;
    bool anyBound = false;
    bool anyAssumed = false;
    bool anyBoundTest = false;
    bool anyUnjudged = false;
    // Starting values for the minimum and maximum below: the first learnt drift replaces infinity,
    // and 0 is the least a standard deviation can be. They are printed only when learntFrom is
    // above 0, so the infinity is not shown as a drift.
    double leastLearnt = INFINITY;
    double mostLearnt = 0.0;
    std::size_t learntFrom = 0;
    std::size_t baseline = 0;
    for (const FigureComparison& figure : comparison.figures) {
        // The test for no rows gives the first figure a heading even if its section text is empty
        // and so equals the initial section.
        if (table.rows.empty() || sectionText(figure.key) != section) {
            section = sectionText(figure.key);
            // A heading row has the section's name where the word "figure" would stand and repeats
            // the other columns' headers, hence the loop from 1. It has no verdict, so its mark is
            // empty.
            TableRow heading{{textCell(section)}, ""};
            for (std::size_t c = 1; c < table.columns.size(); ++c)
                heading.cells.push_back(textCell(table.columns[c].header));
            heading.heading = true;
            table.rows.push_back(heading);
        }
        anyInterval = anyInterval || figure.test == CompareTest::DifferenceOfMeans;
        anyRankTest = anyRankTest || figure.test == CompareTest::ExactU || figure.test == CompareTest::NormalU;
        // The estimator is optional, and comparing an empty optional with a value gives false, so
        // figures without one need no test of their own.
        anyBound = anyBound || figure.estimator == Estimator::Bound;
        anyBoundTest = anyBoundTest || figure.test == CompareTest::Bounds;
        anyUnjudged = anyUnjudged || figure.verdict == Verdict::NotJudged;
        anyAssumed = anyAssumed || figure.drift == DriftSource::Assumed;
        if (figure.drift == DriftSource::History && figure.driftPercent) {
            leastLearnt = std::min(leastLearnt, *figure.driftPercent);
            mostLearnt = std::max(mostLearnt, *figure.driftPercent);
            // Figures can rest on different numbers of sessions; the note names the largest, so 4
            // for one figure and 6 for another read as 6.
            learntFrom = std::max(learntFrom, figure.driftSessions);
        }
        baseline = std::max(baseline, figure.baselineSessions);
        table.rows.push_back(
            {{textCell("  " + figureText(figure.key)),
              textCell(std::to_string(figure.baseRuns) + "/" + std::to_string(figure.newRuns)),
              textCell(sideText(figure, figure.baseEstimate, figure.baseMedian, figure.decimals, medianWidth)),
              textCell(sideText(figure, figure.newEstimate, figure.newMedian, figure.decimals, medianWidth)),
              optionalNumberCell(changePercentText(figure.changePercent), figure.changePercent),
              textCell(evidenceText(figure)), textCell(verdictText(figure))},
             verdictMark(figure.verdict)});
    }
    // With no figure matched there is nothing to explain, so the table goes back without notes.
    if (table.rows.empty())
        return table;
    // A reference, so that each note lands in the table that is returned and not in a copy.
    std::vector<std::string>& notes = table.notes;
    notes.push_back("runs: base/new repetitions, " + std::to_string(rule.minimumRuns) + " a side for a verdict");
    notes.push_back(anyInterval ? "base, new: means of the recovered clock ticks where an interval is shown, else medians"
                                : "base, new: medians");
    if (anyInterval)
        notes.push_back("interval: the change's interval, where every run's clock ticks are recovered, at the level\n"
                        "  its verdict was judged at; same (< X %): X is its farther end, so a larger change is\n"
                        "  called same no more often than that level");
    // One note at most explains the family's level, and the order of the cases matters: a weighted
    // total is asked for first, since it occurs between separate sessions, where the common drift
    // case could hold as well and would leave the total's level unsaid. With no span judged and no
    // total there is no such note.
    if (const std::optional<double> weighted = weightedLevelOf(comparison))
        notes.push_back(formatted("verdicts: at most %g %% of comparisons of unchanged builds call any of these %zu spans\n"
                                  "  changed: the weighted total first, at %.2g, then the others each at the level of\n"
                                  "  their largest, %.2g, for the drift they share (all of alpha once it is changed)",
                                  rule.alpha * 100.0, comparison.familySize, *weighted, familyLevelOf(comparison)));
    else if (comparison.familySize > 0 && comparison.familyMethod == "common_drift")
        notes.push_back(formatted("verdicts: at most %g %% of comparisons of unchanged builds call any of these %zu spans\n"
                                  "  changed (each judged at the level of their largest, %.2g, for the drift they share)",
                                  rule.alpha * 100.0, comparison.familySize, familyLevelOf(comparison)));
    else if (comparison.familySize > 0)
        notes.push_back(formatted("verdicts: at most %g %% of comparisons of unchanged builds call any of these %zu spans\n"
                                  "  changed (Holm's levels over them; a rate and its seconds are one span)",
                                  rule.alpha * 100.0, comparison.familySize));
    if (learntFrom > 0)
        notes.push_back(learntDriftText(leastLearnt, mostLearnt, learntFrom));
    // Independent of the learnt drift above: some figures may have a history that tells and others
    // not, and then both notes appear. assumedDriftShare is a fraction, hence the 100.
    if (anyAssumed)
        notes.push_back(formatted("separate sessions: drift between sessions assumed: %.0f %% (the spread of a session's mean;\n"
                                  "  learn it with --history, or run both builds interleaved in one session: run --builds)",
                                  assumedDriftShare * 100.0));
    // The count includes BASE itself, so 1 means no earlier session and needs no note, and 4 is
    // told as 3 earlier sessions.
    if (baseline > 1)
        notes.push_back(formatted("change: new against base's level over BASE and %zu earlier sessions of its build",
                                  baseline - 1));
    // These notes come from outside with any length, so they are wrapped here; the fixed notes
    // carry their own breaks with the same indent of two blanks.
    for (const std::string& note : comparison.historyNotes)
        notes.push_back(wrappedNote(note));
    if (anyRankTest)
        notes.push_back("p: two-sided Mann-Whitney U test of the printed values (exact up to " +
                        std::to_string(exactRankTestMostRuns) + " runs a side)");
    // Asked of the estimator, while the next note asks which test was made: a side can be shown as
    // "bound" in a row that got no bounds' test, for instance with too few runs.
    if (anyBound)
        notes.push_back("bound: a side whose runs only bound the span (single passes, runs that all read one tick),\n"
                        "  never an estimate; its limits, as run shows them, are in --wide and --json");
    if (anyBoundTest)
        notes.push_back("interval of a bound: the change's limits, new's least against base's most and the other way");
    if (anyUnjudged)
        notes.push_back("no verdict across sessions: a figure with no span, whose printed values hold no drift");
    if (weightedLevelOf(comparison))
        notes.push_back("weighted_total: the record sizes' totals, each weighted by what its runs tell (its mean\n"
                        "  over its variance), in the total's seconds: one test of a change of every span");
    return table;
}

// One flat row per figure with every key field in a column of its own, so it needs no section
// headings. Cells belong to columns by position only: the list of cells in the loop must keep the
// order and number of the columns declared here.
Table wideComparison(const Comparison& comparison, const CompareRule& rule)
{
    Table table{formatted("Every figure matched: NEW against BASE, intervals at the level each verdict was judged at "
                          "(alpha %g over the family)",
                          rule.alpha),
                {comparisonColumn("program", "program", false, true), comparisonColumn("build", "build", false),
                 comparisonColumn("file_mb", "file_mb", true), comparisonColumn("figure", "figure", false),
                 comparisonColumn("record_size", "record_size", true), comparisonColumn("unit", "unit", false),
                 comparisonColumn("base_runs", "base_runs", true), comparisonColumn("new_runs", "new_runs", true),
                 comparisonColumn("base_median", "base_median", true), comparisonColumn("new_median", "new_median", true),
                 comparisonColumn("estimator", "estimator", false),
                 comparisonColumn("base_estimate", "base_estimate", true),
                 comparisonColumn("new_estimate", "new_estimate", true), comparisonColumn("change", "change", true),
                 comparisonColumn("interval", "interval", true), comparisonColumn("p", "p", true),
                 comparisonColumn("test", "test", false), comparisonColumn("verdict", "verdict", false)},
                {}};
    // Counted from 0, column 13 is change and 14 is interval. A column added or removed before
    // them shifts both, and these numbers must then follow.
    table.columns[13].unit = "%";
    table.columns[14].unit = "%";
    table.columns[14].interval = true;
    // The number is given only for a real mean; a bound keeps its limits as text, so that nothing
    // reading the numbers takes its estimate field for a measurement.
    const auto estimateCell = [](const FigureComparison& figure, const std::optional<SideEstimate>& estimate) {
        return optionalNumberCell(wideEstimateText(figure, estimate),
                                  estimate && !estimate->bound ? std::optional<double>(estimate->estimate) : std::nullopt);
    };
    for (const FigureComparison& figure : comparison.figures) {
        const FigureKey& key = figure.key;
        TableCell interval = textCell(changeIntervalText(figure));
        // The text is there only when both ends are, so low and high are set together or not at
        // all. They are the exact values, without the rounding and the clamp at -100 of the text.
        if (!interval.text.empty()) {
            interval.low = figure.changeLowPercent;
            interval.high = figure.changeHighPercent;
        }
        table.rows.push_back(
            {{textCell(key.program), textCell(key.build), textCell(key.fileMb), textCell(key.name),
              textCell(key.recordSize), textCell(key.unit),
              numberCell(std::to_string(figure.baseRuns), static_cast<double>(figure.baseRuns)),
              numberCell(std::to_string(figure.newRuns), static_cast<double>(figure.newRuns)),
              optionalNumberCell(printedMedianText(figure.baseMedian, figure.decimals, 24), figure.baseMedian),
              optionalNumberCell(printedMedianText(figure.newMedian, figure.decimals, 24), figure.newMedian),
              textCell(figure.estimator ? std::string(estimatorName(*figure.estimator)) : ""),
              estimateCell(figure, figure.baseEstimate), estimateCell(figure, figure.newEstimate),
              optionalNumberCell(changePercentText(figure.changePercent), figure.changePercent), interval,
              optionalNumberCell(pText(figure.p), figure.p), textCell(compareTestName(figure.test)),
              textCell(verdictText(figure) + runsNeededText(figure, rule))},
             verdictMark(figure.verdict)});
    }
    return table;
}

std::string narrowComparisonTable(const Comparison& comparison, const CompareRule& rule)
{
    std::string out;
    appendChosenBuilds(out, comparison);
    out += tableText(narrowComparison(comparison, rule), false);
    appendUnmatched(out, comparison);
    return out;
}

std::string wideComparisonTable(const Comparison& comparison, const CompareRule& rule)
{
    std::string out;
    appendChosenBuilds(out, comparison);
    out += tableText(wideComparison(comparison, rule));
    appendUnmatched(out, comparison);
    return out;
}

namespace {

using json = nlohmann::ordered_json;

// Shared by the matched figures and the two lists of unmatched ones, so that a key reads the same
// in all three. The ordered json type keeps fields as inserted, so these come first in a figure's
// object.
json keyJson(const FigureKey& key)
{
    return json{{"program", key.program},       {"build", jsonTextOrNull(key.build)},
                {"file_mb", jsonPrintedNumber(key.fileMb)}, {"figure", key.name},
                {"record_size", jsonPrintedNumber(key.recordSize)}, {"unit", key.unit}};
}

// A side's estimate and interval in the figure's unit, and its ticks per run; null where none. A
// bound has its limits only: its estimate is null.
void appendSide(json& object, const std::string& side, const std::optional<SideEstimate>& estimate)
{
    // The pointer-like access is guarded by the test before it; the lines below can then use bound
    // alone, which is false when there is no estimate.
    const bool bound = estimate && estimate->bound;
    // All five fields are written whether or not there is an estimate, so every figure's object
    // has the same names. The side is put before each: "base" gives "base_estimator".
    object[side + "_estimator"] = estimate ? json(bound ? "bound" : "mean_ticks") : json(nullptr);
    object[side + "_estimate"] = estimate && !bound ? jsonFiniteOrNull(estimate->estimate) : json(nullptr);
    object[side + "_ci_low"] = estimate ? jsonFiniteOrNull(estimate->ciLow) : json(nullptr);
    // This end can be infinite, for a rate whose span interval reaches 0, and JSON has no way to
    // write infinity.
    object[side + "_ci_high"] = estimate ? jsonFiniteOrNull(estimate->ciHigh) : json(nullptr);
    object[side + "_ticks_per_run"] = estimate ? jsonFiniteOrNull(estimate->ticksPerRun) : json(nullptr);
}

}  // namespace

// Gives the numbers themselves where the tables give rounded text, one object per figure with the
// same fields each time, so a program can read them without parsing cells or footnotes.
std::string comparisonJson(const Comparison& comparison, const CompareRule& rule)
{
    json figures = json::array();
    for (const FigureComparison& figure : comparison.figures) {
        json object = keyJson(figure.key);
        object["base_runs"] = figure.baseRuns;
        object["new_runs"] = figure.newRuns;
        object["base_median"] = jsonFiniteOrNull(figure.baseMedian);
        object["new_median"] = jsonFiniteOrNull(figure.newMedian);
        object["estimator"] = figure.estimator ? json(estimatorName(*figure.estimator)) : json(nullptr);
        appendSide(object, "base", figure.baseEstimate);
        appendSide(object, "new", figure.newEstimate);
        object["change_percent"] = jsonFiniteOrNull(figure.changePercent);
        object["change_ci_low_percent"] = jsonFiniteOrNull(figure.changeLowPercent);
        object["change_ci_high_percent"] = jsonFiniteOrNull(figure.changeHighPercent);
        object["test"] = jsonTextOrNull(compareTestName(figure.test));
        object["p"] = jsonFiniteOrNull(figure.p);
        object["judged_alpha"] = jsonFiniteOrNull(figure.judgedAlpha);
        object["detectable_percent"] = jsonFiniteOrNull(figure.detectablePercent);
        object["drift"] = jsonTextOrNull(driftSourceName(figure.drift));
        object["drift_percent"] = jsonFiniteOrNull(figure.driftPercent);
        // 0 means that base's level was not compared by its mean, which null tells more plainly
        // than a count of no sessions.
        object["baseline_sessions"] = figure.baselineSessions > 0 ? json(figure.baselineSessions) : json(nullptr);
        // An assumed drift was learnt from no session, so the count is written only where a
        // history gave the drift.
        object["drift_sessions"] = figure.drift == DriftSource::History ? json(figure.driftSessions) : json(nullptr);
        object["verdict"] = verdictName(figure.verdict);
        figures.push_back(object);
    }
    // Made an array at once because a default json value is null: with nothing to add, the
    // document then holds [] and a reader can loop over it regardless.
    json onlyInBase = json::array();
    for (const FigureKey& key : comparison.onlyInBase)
        onlyInBase.push_back(keyJson(key));
    json onlyInNew = json::array();
    for (const FigureKey& key : comparison.onlyInNew)
        onlyInNew.push_back(keyJson(key));
    // A braced list of pairs that each begin with a string becomes an object, in the order
    // written. The assumed drift is given for any comparison of separate sessions, even if a
    // history replaced it for some figures; each figure's "drift" says which one applied.
    const json document = {{"format", "benchlog-compare"}, {"version", 1},     {"alpha", rule.alpha},
                           {"threshold_percent", rule.thresholdPercent},      {"minimum_runs", rule.minimumRuns},
                           {"interval_percent", intervalLevelPercent(rule)},
                           {"family_error", comparison.familyMethod.empty() ? "holm" : comparison.familyMethod},
                           {"family_size", comparison.familySize},
                           {"separate_sessions", rule.separateSessions},
                           {"assumed_drift_percent", rule.separateSessions ? json(assumedDriftShare * 100.0) : json(nullptr)},
                           {"history_sessions", comparison.historySessions},
                           {"history_notes", comparison.historyNotes},
                           {"base_build", jsonTextOrNull(comparison.baseBuild)}, {"new_build", jsonTextOrNull(comparison.newBuild)},
                           {"figures", figures}, {"only_in_base", onlyInBase}, {"only_in_new", onlyInNew}};
    // Two blanks of indent, and characters beyond ASCII left as they are. Paths and builds can
    // hold bytes that are not valid UTF-8, on which dump would throw by default; with replace,
    // such bytes become the replacement character and the document is still written.
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

