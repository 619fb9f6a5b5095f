// Numbers are shown with four significant digits in the table (enough to see a 5 % difference)
// and in JSON and CSV with the fewest digits that read back as the same number.
#include "results/analysis/fleet_table.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "results/analysis/estimators.h"
#include "results/analysis/fleet_reference.h"
#include "results/analysis/number_text.h"
#include "results/formats/json.h"
#include "results/formats/table.h"
#include "results/formats/wrapped_text.h"
#include "results/report/printable_text.h"

namespace {

// Words for a reader, as against verdictName's fixed names. An outlier and a missing result carry
// the row's note, so an outlier reads "outlier, worse" where the note is "worse"; the other
// verdicts drop theirs, which JSON and CSV still give. The switch has no default, so a new verdict
// needs its own case or it shows as an empty cell.
std::string verdictText(const FleetRow& row)
{
    switch (row.verdict) {
    case FleetVerdict::Outlier: return "outlier, " + row.note;
    case FleetVerdict::BelowReference: return "below reference";
    case FleetVerdict::ClassMoved: return "class moved";
    case FleetVerdict::NotJudged: return "not judged";
    case FleetVerdict::NoResult: return "no result: " + row.note;
    // The one note a node within may carry, shortened to fit the column.
    case FleetVerdict::Within: return row.note.empty() ? "within" : "within; reference: better";
    }
    return "";
}


// A finite number with all its digits; null where it has none.
std::string jsonNumber(double value)
{
    // JSON has no token for NaN or infinity. Besides an absent value, this covers a bound without
    // an upper limit, whose high is +infinity.
    if (!std::isfinite(value))
        return "null";
    // to_chars without a precision gives the shortest text that reads back as the same double, at
    // most 24 characters, so 40 leave room and the error code need not be looked at. It writes no
    // terminating zero, hence the string made from the two pointers.
    char text[40];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// A text from a file as JSON: escaped as every output escapes it, null where empty.
std::string jsonText(const std::string& text)
{
    // An empty text comes out as a pair of quotes, not as null: a caller that wants null tests for
    // empty first, as appendJsonRows does for the estimator and the note.
    return JsonValue(fleetText(text)).dump();
}

// For a value that goes into a JSON tree, where jsonText gives finished text. Empty becomes null,
// so that an unknown fact is not read as an empty one.
JsonValue jsonTextOrNull(const std::string& text)
{
    return text.empty() ? JsonValue(nullptr) : JsonValue(fleetText(text));
}

// Two steps of index: member counts within the class's members, and that member's node field
// counts within nodes. The vector must therefore be the one the judgement was made over, in the
// same order; neither index is checked.
const FleetNode& nodeOf(const std::vector<FleetNode>& nodes, const ClassReport& report, int member)
{
    return nodes[static_cast<std::size_t>(report.members[static_cast<std::size_t>(member)].node)];
}

// The figure a row is of; none for the row of a class without figures.
const ClassFigure* figureOf(const ClassReport& report, const FleetRow& row)
{
    // A negative figure marks the row of a class without figures, so callers test the pointer
    // before they read a name or a band. It points into the report and lasts no longer than the
    // judgement does.
    return row.figure < 0 ? nullptr : &report.figures[static_cast<std::size_t>(row.figure)];
}

// Classes count from 0 in the code and from 1 in the output: c = 0 of three reads "class 1 of 3".
// distinctions needs an entry for each class, empty where there is nothing to add.
std::string classHeading(const FleetJudgement& judgement, std::size_t c, const std::vector<std::string>& distinctions)
{
    std::string text = "class " + std::to_string(c + 1) + " of " + std::to_string(judgement.classes.size());
    if (!distinctions[c].empty())
        text += " (" + fleetText(distinctions[c]) + ")";
    return text;
}

// One line per class: its verdict, the nodes off named.
void appendSummary(std::string& out, const FleetJudgement& judgement, const std::vector<FleetNode>& nodes,
                   const std::vector<std::vector<MemberTally>>& tallies, const std::vector<std::string>& distinctions)
{
    for (std::size_t c = 0; c < judgement.classes.size(); ++c) {
        const ClassReport& report = judgement.classes[c];
        std::string off, noResult, notJudged;
        for (std::size_t m = 0; m < report.members.size(); ++m) {
            const std::string name = fleetText(nodeLabel(nodeOf(nodes, report, static_cast<int>(m))));
            const MemberTally& tally = tallies[c][m];
            // The order of the tests ranks the states, and a node falls in one list at most. A
            // node that is an outlier in one figure and has a failed run is named as off;
            // appendCauses then tells of the failed run as well.
            if (tallyOff(tally))
                off += (off.empty() ? "" : ", ") + name;
            else if (tally.noResult > 0 || report.members[m].failedRuns > 0)
                noResult += (noResult.empty() ? "" : ", ") + name;
            else if (tally.notJudged > 0)
                notJudged += (notJudged.empty() ? "" : ", ") + name;
        }
        const std::size_t count = report.members.size();
        std::string text = classHeading(judgement, c, distinctions) + ": " + std::to_string(count) + " node" +
                           (count == 1 ? "" : "s");
        // Said when no list has a name. A node with a failed run is in noResult even if its
        // figures are all within, so a failed run keeps this phrase away.
        if (off.empty() && noResult.empty() && notJudged.empty())
            text += ", all within";
        if (!off.empty())
            text += "; off: " + off;
        if (!noResult.empty())
            text += "; without a result: " + noResult;
        if (!notJudged.empty())
            text += "; not judged (fewer than " + std::to_string(leastNodesToJudge) + " nodes in the class)";
        // Adds one for each figure whose class moved, since the flag counts as 0 or 1. With 2 such
        // figures among 12 the line says "2 of 12 figures".
        int moved = 0;
        for (const ClassFigure& figure : report.figures)
            moved += figure.classMoved;
        if (moved > 0)
            text += "; the class moved off the reference in " + std::to_string(moved) + " of " +
                    std::to_string(report.figures.size()) +
                    " figures (the machine room, the load, a new kernel?): its nodes are judged against each other";
        appendWrapped(out, text, fleetTableColumns, "    ");
    }
}

// The nodes found off or failing, each with what it came to and its likely causes.
void appendCauses(std::string& out, const FleetJudgement& judgement, const std::vector<FleetNode>& nodes,
                  const std::vector<std::vector<MemberTally>>& tallies)
{
    // Puts the blank line before the first node listed, so a fleet with nothing to tell gets no
    // empty paragraph.
    bool any = false;
    for (std::size_t c = 0; c < judgement.classes.size(); ++c) {
        const ClassReport& report = judgement.classes[c];
        for (std::size_t m = 0; m < report.members.size(); ++m) {
            const ClassMember& member = report.members[m];
            const FleetNode& node = nodeOf(nodes, report, static_cast<int>(m));
            const MemberTally& tally = tallies[c][m];
            const bool failed = member.failedRuns > 0;
            // An interrupted session is enough to be listed, even where the verdict text is then
            // "within". A node that is merely not judged is passed over here, as the summary line
            // has already said why.
            if (!tallyOff(tally) && !failed && tally.noResult == 0 && !node.results.interrupted)
                continue;
            if (!any)
                out += "\n";
            any = true;
            std::string text = "  " + fleetText(nodeLabel(node)) + " (class " + std::to_string(c + 1) +
                               "): " + fleetText(memberVerdictText(tally));
            if (failed)
                text +=
                    "; " + std::to_string(member.failedRuns) + " of " + std::to_string(member.runs) + " runs failed";
            if (node.results.interrupted)
                text += "; its session was interrupted, so it has fewer runs";
            // Empty for a member that is neither off nor has a failed run, so a node listed for an
            // interruption or a missing result alone gets no cause.
            const std::string cause = causeText(member);
            if (!cause.empty())
                text += "; " + fleetText(cause);
            appendWrapped(out, text, fleetTableColumns, "    ");
        }
    }
}

// The detail's columns fit 100 with the longest figure our programs print: each is cut to its
// width (a name from a file may be of any length), the verdict to what is left of the 100
// columns unless --wide shows it whole.
Table detailColumns(bool wide)
{
    // The columns stand in the order in which detailRow fills its cells: a column added or moved
    // here needs the same change there. The verdict's width of 0 is a placeholder that the narrow
    // form replaces below.
    Table table{"The rows not within, class by class",
                {{"node", "node", Align::Left, "", 14, "", false, true},
                 {"figure", "figure", Align::Left, "", 17, " ", false, true},
                 {"record_size", "size", Align::Right, "", 5, " ", false, true},
                 {"unit", "unit", Align::Left, "", 5, " ", false, true},
                 {"estimate", "estimate", Align::Right, "", 9, " ", false, true},
                 {"ci", "95 % interval", Align::Right, "", 20, " ", true, true},
                 {"ratio", "ratio", Align::Right, "", 5, " ", false, true},
                 {"verdict", "verdict", Align::Left, "", 0, "  ", false, !wide}},
                {}};
    // The last column's width is still 0 while the sum is taken, so it adds just its gap. The
    // seven widths make 75 and the gaps 8, which leaves the verdict 17 of 100 columns. The sum
    // must stay below fleetTableColumns, because the subtraction is unsigned and would wrap to a
    // huge width.
    if (!wide) {
        std::size_t used = 0;
        for (const TableColumn& column : table.columns)
            used += displayWidth(column.gap) + column.width;
        table.columns.back().width = fleetTableColumns - used;
    }
    return table;
}


// Cells go in the order of detailColumns. The row ends with the verdict's fixed name beside the
// cells, while the last cell holds the longer text for a reader.
TableRow detailRow(const FleetRow& row, const ClassReport& report, const std::vector<FleetNode>& nodes)
{
    const ClassFigure* figure = figureOf(report, row);
    const NodeInterval& interval = row.interval;
    TableCell range;
    TableCell estimate;
    // Without a result both cells stay as default-made, so the NaNs of an empty interval are never
    // formatted. A bound has limits but no estimate to show, so the estimator's name takes that
    // place.
    if (interval.hasResult) {
        range.text = fourDigitText(interval.low) + ".." + fourDigitText(interval.high);
        range.low = interval.low;
        range.high = interval.high;
        estimate = interval.bound ? textCell(std::string(estimatorName(Estimator::Bound)))
                                  : numberCell(fourDigitText(interval.estimate), interval.estimate);
    }
    // The text is rounded for display and the cell's number keeps the full ratio. A ratio that is
    // not finite has an empty text and sets no number.
    TableCell ratio = textCell(fleetRatioText(row.ratio));
    if (std::isfinite(row.ratio))
        ratio.number = row.ratio;
    return {{textCell(fleetText(nodeLabel(nodeOf(nodes, report, row.member)))),
             textCell(figure ? fleetText(figureName(figure->name)) : "(none)"),
             textCell(figure ? fleetText(figureRecordSize(figure->name)) : ""),
             textCell(figure ? fleetText(figureUnit(figure->name)) : ""), estimate, range, ratio,
             textCell(fleetText(verdictText(row)))},
            std::string(verdictName(row.verdict))};
}

// A fleet's rows go out in parts of this many, so that a fleet of any size is written without its
// whole table in memory. Every column of the text but its last has a width, and CSV none, so
// the parts read as the one table would.
constexpr std::size_t rowsPerPart = 4096;

void appendClassDetail(OutputWriter& writer, const FleetJudgement& judgement, std::size_t c,
                       const std::vector<FleetNode>& nodes, const std::vector<std::string>& distinctions, bool wide)
{
    std::string& out = writer.pending;
    const ClassReport& report = judgement.classes[c];
    out += "\n";
    appendWrapped(out, classHeading(judgement, c, distinctions) + ": " + fleetText(classDescription(report.key)),
                  fleetTableColumns, "  ");
    // Figures that no node of the class gave are named once here, with the record size where there
    // is one.
    if (!report.figuresWithoutResult.empty()) {
        std::string text = "  no node gave:";
        for (std::size_t f = 0; f < report.figuresWithoutResult.size(); ++f) {
            const FleetFigure& figure = report.figuresWithoutResult[f];
            text += (f == 0 ? " " : ", ") + fleetText(figureName(figure)) +
                    (figureRecordSize(figure).empty() ? "" : " " + fleetText(figureRecordSize(figure)));
        }
        appendWrapped(out, text, fleetTableColumns, "    ");
    }
    Table table = detailColumns(wide);
    bool headed = false;
    // Writes the rows gathered so far and empties the table, keeping its columns. The heading goes
    // with the first part alone: 10000 rows leave as 4096, 4096 and 1808 under one heading.
    const auto writeRows = [&] {
        out += tableText(table, !headed);
        headed = true;
        table.rows.clear();
        writeWhenFull(writer);
    };
    std::size_t within = 0;
    // The rows of the whole fleet are walked for each class and those of other classes skipped, so
    // the time grows with classes times rows. The class's rows keep the order they have in the
    // judgement.
    for (const FleetRow& row : judgement.rows) {
        if (row.classIndex != static_cast<int>(c))
            continue;
        // Counted in place of being shown. With --wide this branch is not taken, within stays 0
        // and the closing count line is left out.
        if (!wide && row.verdict == FleetVerdict::Within) {
            ++within;
            continue;
        }
        table.rows.push_back(detailRow(row, report, nodes));
        if (table.rows.size() == rowsPerPart)
            writeRows();
    }
    // The rest after the last full part. Without the test, a class whose rows are all within would
    // get a table heading with nothing under it.
    if (!table.rows.empty())
        writeRows();
    if (within > 0)
        out += "  " + std::to_string(within) + " rows within (--wide shows them)\n";
}

}  // namespace

// Table, JSON and CSV pass names and other texts from results files through this one function, so
// that a text is escaped alike in all three.
std::string fleetText(std::string_view text)
{
    return printableText(text);
}

// The result is indexed by class and then by member, parallel to judgement.classes and their
// members. A class's members all have a tally, zero where no row speaks of them, which is why the
// inner vectors are sized before the rows are read.
std::vector<std::vector<MemberTally>> tallyMembers(const FleetJudgement& judgement)
{
    std::vector<std::vector<MemberTally>> tallies;
    for (const ClassReport& report : judgement.classes)
        tallies.emplace_back(report.members.size());
    for (const FleetRow& row : judgement.rows) {
        MemberTally& tally = tallies[static_cast<std::size_t>(row.classIndex)][static_cast<std::size_t>(row.member)];
        // The row of a class without figures has a negative index and does not count, so such a
        // member can have a missing result and still 0 figures.
        tally.figures += row.figure >= 0;
        switch (row.verdict) {
        case FleetVerdict::Outlier:
            ++tally.outliers;
            // Compares the note's exact text: whoever changes the word "worse" where notes are
            // made must change it here, or the count stays 0.
            tally.worse += row.note == "worse";
            break;
        case FleetVerdict::BelowReference: ++tally.belowReference; break;
        case FleetVerdict::ClassMoved: ++tally.classMoved; break;
        case FleetVerdict::NotJudged: ++tally.notJudged; break;
        case FleetVerdict::NoResult:
            // The test sees the count before it is raised, so the reason kept is that of the
            // member's first row without a result; later reasons are dropped.
            if (tally.noResult++ == 0)
                tally.noResultWhy = row.note;
            break;
        case FleetVerdict::Within: break;
        }
    }
    return tallies;
}

// Counts the same three verdicts as isOff. A missing result or a figure not judged does not make a
// node off, and callers look at those counts separately.
bool tallyOff(const MemberTally& tally)
{
    return tally.outliers + tally.belowReference + tally.classMoved > 0;
}

// Joins a part for each count above 0, for example "outlier in 2 of 12 figures (1 worse), not
// judged in 1 of 12 figures". The order is fixed, and "within" is what remains when no part was
// added.
std::string memberVerdictText(const MemberTally& tally)
{
    const std::string of = " of " + std::to_string(tally.figures) + " figure" + (tally.figures == 1 ? "" : "s");
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (tally.outliers > 0)
        add("outlier in " + std::to_string(tally.outliers) + of + " (" + std::to_string(tally.worse) + " worse)");
    if (tally.belowReference > 0)
        add("below reference in " + std::to_string(tally.belowReference) + of);
    if (tally.classMoved > 0)
        add("with its class off the reference in " + std::to_string(tally.classMoved) + of);
    // With no figures at all, "of 0 figures" would mean nothing, so that part is left out and the
    // reason follows the count directly.
    if (tally.noResult > 0)
        add("no result in " + std::to_string(tally.noResult) + (tally.figures > 0 ? of : "") + ": " +
            tally.noResultWhy);
    if (tally.notJudged > 0)
        add("not judged in " + std::to_string(tally.notJudged) + of);
    return text.empty() ? "within" : text;
}

// An empty value means the fact is not known and is said so in words, on either side: "memory
// unknown (others: 64 GB)".
std::string factDifferenceText(const FactDifference& difference)
{
    const auto known = [](const std::string& text) { return text.empty() ? std::string("unknown") : text; };
    return difference.fact + " " + known(difference.value) + " (others: " + known(difference.others) + ")";
}

std::string fleetRatioText(double ratio)
{
    if (!std::isfinite(ratio))
        return "";
    return formatted(std::fabs(ratio) >= 100 ? "%.0f" : std::fabs(ratio) >= 10 ? "%.1f" : "%.2f", ratio);
}

// Empty for a member that is neither off nor has a failed run, and also for one with failed runs
// alone that differs in nothing. Callers add their separator after testing for that.
std::string causeText(const ClassMember& member)
{
    if (!member.off && member.failedRuns == 0)
        return "";
    std::string text;
    for (const FactDifference& difference : member.differences)
        text += (text.empty() ? "differs in: " : "; ") + factDifferenceText(difference);
    // Looks at the first difference alone, so the list must come with likely causes in front. A
    // node that is off without one gets the noFactDiffers sentence, with the differences found, if
    // there are any, in brackets after it. A node that merely had failed runs keeps the plain
    // list.
    const bool likely = !member.differences.empty() && member.differences.front().likelyCause;
    if (member.off && !likely)
        text = std::string(noFactDiffers) + (text.empty() ? "" : " (" + text + ")");
    return text;
}

void writeFleetTable(OutputWriter& writer, const FleetJudgement& judgement, const std::vector<FleetNode>& nodes,
                     const FleetTableOptions& options)
{
    // The keys are gathered in the order of the classes, so that distinctions and tallies share
    // the index c with judgement.classes in all that follows.
    std::vector<FleetClass> keys;
    for (const ClassReport& report : judgement.classes)
        keys.push_back(report.key);
    const std::vector<std::string> distinctions = classDistinctions(keys);
    const std::vector<std::vector<MemberTally>> tallies = tallyMembers(judgement);
    appendSummary(writer.pending, judgement, nodes, tallies, distinctions);
    appendCauses(writer.pending, judgement, nodes, tallies);
    // The details come last, class by class, and appendClassDetail hands rows to the writer as it
    // goes, so a large fleet does not pile up in pending.
    for (std::size_t c = 0; c < judgement.classes.size(); ++c)
        appendClassDetail(writer, judgement, c, nodes, distinctions, options.wide);
    writeWhenFull(writer);
}

namespace {

// A name number of 0 stands for none and becomes null. The cause is the table's own sentence, and
// differences gives the same facts apart, for a program that would not take a sentence to pieces.
JsonValue memberJson(const ClassMember& member, const FleetNode& node, const MemberTally& tally)
{
    JsonValue differences = JsonValue::array();
    for (const FactDifference& difference : member.differences)
        differences.push_back({{"fact", fleetText(difference.fact)},
                               {"value", jsonTextOrNull(difference.value)},
                               {"others", jsonTextOrNull(difference.others)},
                               {"likely_cause", difference.likelyCause}});
    return {{"node", fleetText(node.name)},
            {"file", fleetText(node.file)},
            {"host", fleetText(node.host)},
            {"name_number", node.nameNumber == 0 ? JsonValue(nullptr) : JsonValue(node.nameNumber)},
            {"runs", member.runs},
            {"failed_runs", member.failedRuns},
            {"interrupted", node.results.interrupted},
            {"summary", memberVerdictText(tally)},
            {"cause", jsonTextOrNull(causeText(member))},
            {"differences", differences}};
}

JsonValue figureJson(const ClassFigure& figure)
{
    // Stays null when the class's figure had no reference, so a reader can tell that from a band
    // that happens to be 0.
    JsonValue reference = nullptr;
    if (figure.reference)
        reference = {{"median", figure.reference->centre},
                     {"band_low", figure.reference->low},
                     {"band_high", figure.reference->high}};
    // A band that was not judged holds NaN in its centre, spread and limits. These become null,
    // and nodes is then 0.
    return {{"figure", fleetText(figureName(figure.name))},
            {"record_size", jsonRecordSize(fleetText(figureRecordSize(figure.name)))},
            {"unit", fleetText(figureUnit(figure.name))},
            {"lower_is_better", figureLowerIsBetter(figure.name)},
            {"median", jsonFiniteOrNull(figure.band.centre)},
            {"spread", jsonFiniteOrNull(figure.band.spread)},
            {"band_low", jsonFiniteOrNull(figure.band.low)},
            {"band_high", jsonFiniteOrNull(figure.band.high)},
            {"nodes", figure.band.nodes},
            {"reference", reference},
            {"class_moved", figure.classMoved}};
}

// Takes the class's fields from classJson and escapes them in place: value refers to the member
// inside object, so assigning to it changes the object. Each field has to be a string, since get
// throws on any other type.
JsonValue escapedClassJson(const FleetClass& key)
{
    JsonValue object = classJson(key);
    for (auto& [name, value] : object.items())
        value = fleetText(value.get<std::string>());
    return object;
}

// One class as compact JSON on a single line. The tree is built for this class alone and dropped
// once its text is made. tallies here is the class's own list, indexed like its members.
std::string classJsonText(const FleetJudgement& judgement, std::size_t c, const std::vector<FleetNode>& nodes,
                          const std::vector<MemberTally>& tallies, const std::string& distinction)
{
    const ClassReport& report = judgement.classes[c];
    JsonValue members = JsonValue::array();
    for (std::size_t m = 0; m < report.members.size(); ++m)
        members.push_back(memberJson(report.members[m], nodeOf(nodes, report, static_cast<int>(m)), tallies[m]));
    JsonValue figures = JsonValue::array();
    for (const ClassFigure& figure : report.figures)
        figures.push_back(figureJson(figure));
    return JsonValue{{"class", escapedClassJson(report.key)},
                     {"description", fleetText(classDescription(report.key))},
                     {"distinction", jsonTextOrNull(distinction)},
                     {"nodes", members},
                     {"figures", figures}}
        .dump();
}

// The rows are most of the output: written field by field, the names quoted once each,
// since a JSON value per row costs more than the whole judgement (bench/fleet_scaling).
void appendJsonRows(OutputWriter& writer, const FleetJudgement& judgement, const std::vector<FleetNode>& nodes)
{
    std::string& out = writer.pending;
    // The opening part of a row for each node, brace included. The brace is left open on purpose:
    // the row's last field, the note, closes it.
    std::vector<std::string> nodeFields(nodes.size());
    for (std::size_t n = 0; n < nodes.size(); ++n)
        nodeFields[n] = "{\"node\": " + jsonText(nodes[n].name) + ", \"file\": " + jsonText(nodes[n].file);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    bool first = true;
    for (std::size_t c = 0; c < judgement.classes.size(); ++c) {
        const ClassReport& report = judgement.classes[c];
        const std::string classFields = ", \"class\": " + std::to_string(c + 1) + ", \"program\": " +
                                        jsonText(report.key.program) + ", \"build\": " + jsonText(report.key.build);
        // Parallel to report.figures, so a row's figure index picks its prepared text. A row
        // without a figure writes the same three keys as null, which gives all rows the same keys.
        std::vector<std::string> figureFields;
        for (const ClassFigure& figure : report.figures)
            figureFields.push_back(", \"figure\": " + jsonText(figureName(figure.name)) + ", \"record_size\": " +
                                   jsonRecordSize(fleetText(figureRecordSize(figure.name))).dump() + ", \"unit\": " +
                                   jsonText(figureUnit(figure.name)));
        // Rows come out grouped by class, in the judgement's order within a class; the CSV follows
        // the judgement's order throughout.
        for (const FleetRow& row : judgement.rows) {
            if (row.classIndex != static_cast<int>(c))
                continue;
            const ClassFigure* figure = figureOf(report, row);
            const NodeInterval& interval = row.interval;
            // The separator goes before a row, not after, so none trails the last one. A flag is
            // needed because pending may have been written out and be empty in the middle of the
            // list.
            out += first ? "" : ",\n";
            first = false;
            out += nodeFields[static_cast<std::size_t>(report.members[static_cast<std::size_t>(row.member)].node)];
            out += classFields;
            out += figure ? figureFields[static_cast<std::size_t>(row.figure)]
                          : std::string(", \"figure\": null, \"record_size\": null, \"unit\": null");
            out += ", \"estimator\": " + (row.estimator.empty() ? std::string("null") : jsonText(row.estimator));
            // A bound has no estimate and gives null here while its limits are still written. An
            // infinite upper limit also becomes null, so a null ci_high does not by itself mean
            // there was no result; the verdict tells.
            out += ", \"estimate\": " + jsonNumber(interval.hasResult && !interval.bound ? interval.estimate : nan);
            out += ", \"ci_low\": " + jsonNumber(interval.hasResult ? interval.low : nan);
            out += ", \"ci_high\": " + jsonNumber(interval.hasResult ? interval.high : nan);
            out += ", \"median\": " + jsonNumber(figure ? figure->band.centre : nan);
            out += ", \"band_low\": " + jsonNumber(figure ? figure->band.low : nan);
            out += ", \"band_high\": " + jsonNumber(figure ? figure->band.high : nan);
            out += ", \"ratio\": " + jsonNumber(row.ratio);
            out += ", \"verdict\": \"" + std::string(verdictName(row.verdict)) + "\"";
            out += ", \"note\": " + (row.note.empty() ? std::string("null") : jsonText(row.note)) + "}";
            writeWhenFull(writer);
        }
    }
}

}  // namespace

void writeFleetJson(OutputWriter& writer, const FleetJudgement& judgement, const std::vector<FleetNode>& nodes,
                    const FleetRule& rule)
{
    std::string& out = writer.pending;
    // The document is put together from pieces of text, so the brackets opened here and before the
    // rows must match those closed at the end. A fleet without classes or rows still gives two
    // empty arrays.
    out += "{\"format\": \"benchlog fleet\", \"version\": 1, \"threshold_percent\": " +
           JsonValue(rule.thresholdPercent).dump() + ", \"spread_mads\": " + JsonValue(rule.spreadMads).dump() +
           ",\n\"classes\": [\n";
    std::vector<FleetClass> keys;
    for (const ClassReport& report : judgement.classes)
        keys.push_back(report.key);
    const std::vector<std::string> distinctions = classDistinctions(keys);
    const std::vector<std::vector<MemberTally>> tallies = tallyMembers(judgement);
    for (std::size_t c = 0; c < judgement.classes.size(); ++c) {
        out += (c == 0 ? "" : ",\n") + classJsonText(judgement, c, nodes, tallies[c], distinctions[c]);
        writeWhenFull(writer);
    }
    out += "],\n\"rows\": [\n";
    appendJsonRows(writer, judgement, nodes);
    out += "\n]}\n";
}

namespace {

Table csvColumns()
{
    Table table{"Every node and figure", {}, {}};
    // The keys stand in the order of csvRow's sixteen cells; the two lists must change together.
    // Width 0 leaves each value uncut.
    for (const char* key : {"node", "file", "class", "program", "build", "figure", "record_size", "unit", "estimator",
                            "estimate", "ci", "median", "band", "ratio", "verdict", "note"})
        table.columns.push_back({key, key, Align::Left, "", 0, " ", false});
    // Positions counted from 0: 10 is "ci" and 12 is "band", the two columns that hold a pair of
    // limits. A column put in before them shifts both numbers.
    for (const std::size_t interval : {10, 12})
        table.columns[interval].interval = true;
    return table;
}

// Every number of the row, none where it has none (a NaN, which CSV leaves empty).
TableRow csvRow(const FleetJudgement& judgement, const FleetRow& row, const std::vector<FleetNode>& nodes)
{
    const double none = std::numeric_limits<double>::quiet_NaN();
    const ClassReport& report = judgement.classes[static_cast<std::size_t>(row.classIndex)];
    const ClassFigure* figure = figureOf(report, row);
    const FleetNode& node = nodeOf(nodes, report, row.member);
    const NodeInterval& interval = row.interval;
    // The braces fill a TableCell in the order text, number, low, high. number sets the second and
    // range the last two, with the text left empty so that the value goes out as a number.
    const auto number = [](double value) { return TableCell{"", value, std::nullopt, std::nullopt}; };
    const auto range = [](double low, double high) { return TableCell{"", std::nullopt, low, high}; };
    return {{textCell(fleetText(node.name)), textCell(fleetText(node.file)),
             numberCell(std::to_string(row.classIndex + 1), row.classIndex + 1),
             textCell(fleetText(report.key.program)), textCell(fleetText(report.key.build)),
             textCell(figure ? fleetText(figureName(figure->name)) : ""),
             textCell(figure ? fleetText(figureRecordSize(figure->name)) : ""),
             textCell(figure ? fleetText(figureUnit(figure->name)) : ""), textCell(fleetText(row.estimator)),
             number(interval.hasResult && !interval.bound ? interval.estimate : none),
             interval.hasResult ? range(interval.low, interval.high) : range(none, none),
             number(figure ? figure->band.centre : none),
             figure ? range(figure->band.low, figure->band.high) : range(none, none), number(row.ratio),
             textCell(std::string(verdictName(row.verdict))), textCell(fleetText(row.note))},
            std::string(verdictName(row.verdict))};
}

}  // namespace

void writeFleetCsv(OutputWriter& writer, const FleetJudgement& judgement, const std::vector<FleetNode>& nodes)
{
    Table table = csvColumns();
    bool headed = false;
    for (std::size_t r = 0; r < judgement.rows.size(); ++r) {
        table.rows.push_back(csvRow(judgement, judgement.rows[r], nodes));
        // A part is written when full or at the last row. When the count is a multiple of
        // rowsPerPart both hold for the same row, so it goes out once and no empty part follows.
        if (table.rows.size() == rowsPerPart || r + 1 == judgement.rows.size()) {
            writer.pending += tableCsv(table, !headed);
            headed = true;
            table.rows.clear();
            writeWhenFull(writer);
        }
    }
    // No part was written, so there were no rows: the header line still goes out, and a reader
    // finds the columns of an empty fleet.
    if (!headed)
        writer.pending += tableCsv(table);
}
