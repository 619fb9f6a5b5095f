// Numbers are shown with four significant digits in the table (enough to see a 5 % difference)
// and in JSON and CSV with the fewest digits that read back as the same number.
#include "results/analysis/fleet_table.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "results/formats/csv.h"
#include "results/formats/json.h"
#include "results/analysis/fleet_reference.h"
#include "results/analysis/number_text.h"
#include "results/report/printable_text.h"

namespace {

// Characters, not bytes: printableText leaves valid UTF-8 and \xNN escapes.
std::size_t displayWidth(const std::string& text)
{
    // In UTF-8 the bytes after a character's first have the form 10xxxxxx, which the mask picks
    // out. They are not counted, so a two-byte "é" has width 1.
    std::size_t width = 0;
    for (unsigned char c : text)
        if ((c & 0xc0) != 0x80)
            ++width;
    return width;
}

// At most width characters; a longer text ends in "~" so the cut is seen.
std::string fitted(const std::string& text, std::size_t width)
{
    // A text that fits is padded with spaces to exactly width, which the table's columns rely on.
    // The padding is counted in characters, since a byte count would shift rows with accented
    // names.
    if (displayWidth(text) <= width)
        return text + std::string(width - displayWidth(text), ' ');
    std::string cut;
    std::size_t shown = 0;
    // Stops at the first byte of character number width, keeping width - 1 characters and one
    // place for the "~": "sequential" in 5 becomes "sequ~". Continuation bytes do not advance the
    // count, so a character is not split. width must be at least 1, as width - 1 would wrap round
    // at 0.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xc0) != 0x80 && ++shown > width - 1)
            break;
        cut += text[i];
    }
    return cut + "~";
}

// Right-aligned in width; a longer text (a name from a file, a number near a double's end) is
// cut as fitted cuts it, so every row keeps its columns.
std::string rightAligned(const std::string& text, std::size_t width)
{
    return displayWidth(text) > width ? fitted(text, width) : std::string(width - displayWidth(text), ' ') + text;
}

// Words broken into lines of at most the table's width, the later ones indented.
void appendWrapped(std::string& out, const std::string& text, const std::string& indent)
{
    // Leading spaces are not a word: they become the first line's own indentation, while later
    // lines take indent. A text of spaces alone adds nothing, not even an empty line.
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return;
    std::string line = text.substr(0, start);
    // Remembered so that a line holding nothing but its indentation can be told from one with
    // words; the first word is then joined without an extra space.
    const std::string lead = line;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && displayWidth(line) + 1 + displayWidth(word) > fleetTableColumns) {
            out += line + "\n";
            line = indent;
        }
        line += (line == lead || line == indent ? "" : " ") + word;
        // A single word can be wider than the table, such as a long path. It is cut with "~" and
        // its tail is dropped, which keeps the line within the width; the next word starts on a
        // fresh indented line.
        while (displayWidth(line) > fleetTableColumns) {
            out += fitted(line, fleetTableColumns) + "\n";
            line = indent;
        }
        // Past the last word this is text.size() + 1, which ends the loop.
        start = end + 1;
    }
    // After a cut the line may hold only the indent, which is not worth a line of its own.
    if (!line.empty() && line != indent)
        out += line + "\n";
}

// The note is added as it is, possibly with text from a results file, so the caller passes the
// result through printableText and fits it to the space left in the row.
std::string verdictText(const FleetRow& row)
{
    switch (row.verdict) {
    case FleetVerdict::Outlier: return "outlier, " + row.note;
    case FleetVerdict::BelowReference: return "below reference";
    case FleetVerdict::NoResult: return "no result: " + row.note;
    // The one note a node within may carry, shortened to fit the column.
    case FleetVerdict::Within: return row.note.empty() ? "within" : "within; reference: better";
    }
    return "";
}

// An empty value means the file did not give the fact, and is spelled out: a kernel of "" against
// "6.1" reads "kernel unknown (others: 6.1)".
std::string differenceText(const FactDifference& difference)
{
    const auto known = [](const std::string& text) { return text.empty() ? std::string("unknown") : text; };
    return difference.fact + " " + known(difference.value) + " (others: " + known(difference.others) + ")";
}

// A finite number with all its digits; null where it has none.
std::string jsonNumber(double value)
{
    // JSON has no NaN or infinity. An upper limit of +infinity therefore becomes null here, the
    // same as a limit that is missing.
    if (!std::isfinite(value))
        return "null";
    // to_chars without a precision gives the shortest text that reads back as the same double,
    // whatever the locale. That takes at most 24 characters, so 40 cannot overflow and the error
    // code needs no check.
    char text[40];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// CSV has no null, so NaN becomes an empty field. Unlike jsonNumber it keeps infinities as "inf"
// and "-inf", so an interval without an upper limit stays distinct from one without a result.
std::string csvNumber(double value)
{
    if (std::isnan(value))
        return "";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char text[40];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

// Writes one block per class: heading, remarks on the class and its members, then its rows.
// Indexes are followed without range checks, so nodes must be the vector, in the same order, that
// the judgement was made from.
void writeFleetTable(OutputWriter& writer, const FleetJudgement& judgement, const std::vector<FleetNode>& nodes)
{
    std::string& out = writer.pending;
    // A row's member is a position within its class, not in nodes; the member in turn holds the
    // node's index. Using row.member on nodes directly would name the wrong node in any class that
    // does not list all nodes in order.
    const auto nodeOf = [&](const ClassReport& report, int member) -> const FleetNode& {
        return nodes[static_cast<std::size_t>(report.members[static_cast<std::size_t>(member)].node)];
    };
    for (std::size_t c = 0; c < judgement.classes.size(); ++c) {
        const ClassReport& report = judgement.classes[c];
        if (c > 0)
            out += "\n";
        char count[80];
        std::snprintf(count, sizeof count, "class %zu of %zu, %zu node%s: ", c + 1, judgement.classes.size(),
                      report.members.size(), report.members.size() == 1 ? "" : "s");
        appendWrapped(out, count + printableText(classDescription(report.key)), "  ");
        // A remark only: the rows of such a class are still printed below.
        if (report.members.size() < 3)
            out += "  (fewer than 3 nodes: no node can be told apart from the rest)\n";
        if (!report.figuresWithoutResult.empty()) {
            // Figures without a result from any node are gathered in one wrapped line, with the
            // record size after the name where there is one.
            std::string text = "  no node gave:";
            for (std::size_t f = 0; f < report.figuresWithoutResult.size(); ++f) {
                const FigureName& name = report.figuresWithoutResult[f];
                text += (f == 0 ? " " : ", ") + printableText(name.figure) +
                        (name.recordSize.empty() ? "" : " " + printableText(name.recordSize));
            }
            appendWrapped(out, text, "    ");
        }
        // Members get a line here only for something that may explain their rows: failed runs, an
        // interrupted session or facts that differ from the others. One member can have all three.
        for (const ClassMember& member : report.members) {
            const std::string name = printableText(nodeLabel(nodes[static_cast<std::size_t>(member.node)]));
            if (member.failedRuns > 0)
                appendWrapped(out, "  " + name + ": " + std::to_string(member.failedRuns) + " of " +
                                       std::to_string(member.runs) + " runs failed", "    ");
            if (nodes[static_cast<std::size_t>(member.node)].results.interrupted)
                appendWrapped(out, "  " + name + ": its session was interrupted, so it has fewer runs", "    ");
            if (!member.differences.empty()) {
                std::string text = "  " + name + " differs in:";
                for (std::size_t d = 0; d < member.differences.size(); ++d)
                    text += (d == 0 ? " " : "; ") + printableText(differenceText(member.differences[d]));
                appendWrapped(out, text, "    ");
            }
        }
        // These widths (16, 11, 5, 9, 20, 5) are repeated in the row below and must be changed in
        // both places, or the headings no longer stand over their columns.
        out += fitted("node", 16) + " " + fitted("figure", 11) + " " + rightAligned("size", 5) + " " +
               rightAligned("estimate", 9) + " " + rightAligned("95 % interval", 20) + " " + rightAligned("ratio", 5) +
               "  verdict\n";
        // The rows of all classes share one list, so it is walked once per class and filtered;
        // within a class the judgement's order is kept.
        for (const FleetRow& row : judgement.rows) {
            if (row.classIndex != static_cast<int>(c))
                continue;
            const ClassFigure& figure = report.figures[static_cast<std::size_t>(row.figure)];
            const NodeInterval& interval = row.interval;
            std::string range;
            if (interval.hasResult)
                range = fourDigitText(interval.low) + ".." + fourDigitText(interval.high);
            // A bound has limits but no estimate to show, so the word stands in the column while
            // its limits still appear under the interval. Without a result both cells stay blank.
            const std::string estimate = interval.hasResult ? (interval.bound ? "bound" : fourDigitText(interval.estimate)) : "";
            // Stays empty for a ratio that is not finite. Otherwise 1.05 prints as "1.05", 12.34
            // as "12.3" and 250.4 as "250". Rounding up at a step still fits the five places:
            // 9.999 gives "10.00" and 99.96 gives "100.0".
            char ratio[16] = "";
            // Two decimals where a ratio is near 1, fewer for the far-off ones, so it keeps its column.
            if (std::isfinite(row.ratio))
                std::snprintf(ratio, sizeof ratio, std::fabs(row.ratio) >= 100 ? "%.0f" : std::fabs(row.ratio) >= 10 ? "%.1f" : "%.2f",
                              row.ratio);
            std::string line = fitted(printableText(nodeLabel(nodeOf(report, row.member))), 16) + " " +
                               fitted(printableText(figure.name.figure), 11) + " " +
                               rightAligned(printableText(figure.name.recordSize), 5) + " " + rightAligned(estimate, 9) +
                               " " + rightAligned(range, 20) + " " + rightAligned(ratio, 5) + "  ";
            // The verdict takes what is left of the table's width. The cells before it have fixed
            // widths and come to 73 characters with their gaps, so fleetTableColumns must be
            // larger than that or the subtraction wraps round.
            line += fitted(printableText(verdictText(row)), fleetTableColumns - displayWidth(line));
            // Removes the padding that fitted added after a short verdict, so rows do not end in
            // spaces.
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            out += line + "\n";
            // Called between rows, when pending holds complete lines.
            writeWhenFull(writer);
        }
    }
}

// The outer document is put together as text and its parts are made in two ways: JSON values for
// the few classes, ready-made strings for the many rows. Commas and brackets between the parts are
// therefore this function's own work. Rows point to their class by its number from 1 in "classes".
void writeFleetJson(OutputWriter& writer, const FleetJudgement& judgement, const std::vector<FleetNode>& nodes,
                    const FleetRule& rule)
{
    // An indent of -1 keeps a value on one line. Invalid UTF-8 in a name is replaced rather than
    // thrown on, which would leave half a document written.
    const auto dumped = [](const JsonValue& value) {
        return value.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
    };
    std::string& out = writer.pending;
    out += "{\"format\": \"benchlog fleet\", \"version\": 1, \"threshold_percent\": " +
           dumped(rule.thresholdPercent) + ", \"spread_mads\": " + dumped(rule.spreadMads) + ",\n\"classes\": [\n";
    for (std::size_t c = 0; c < judgement.classes.size(); ++c) {
        const ClassReport& report = judgement.classes[c];
        JsonValue members = JsonValue::array();
        for (const ClassMember& member : report.members) {
            const FleetNode& node = nodes[static_cast<std::size_t>(member.node)];
            // An empty text means the fact is unknown, and is written as null so that a reader
            // need not treat "" specially.
            JsonValue differences = JsonValue::array();
            for (const FactDifference& difference : member.differences)
                differences.push_back({{"fact", difference.fact},
                                       {"value", difference.value.empty() ? JsonValue(nullptr) : JsonValue(difference.value)},
                                       {"others", difference.others.empty() ? JsonValue(nullptr) : JsonValue(difference.others)}});
            // "node" is the plain name, without the "#2" of the table; where names are shared,
            // "name_number" tells the nodes apart, and null says the name is unique.
            members.push_back({{"node", node.name},
                               {"file", node.file},
                               {"host", node.host},
                               {"name_number", node.nameNumber == 0 ? JsonValue(nullptr) : JsonValue(node.nameNumber)},
                               {"runs", member.runs},
                               {"failed_runs", member.failedRuns},
                               {"interrupted", node.results.interrupted},
                               {"differences", differences}});
        }
        JsonValue figures = JsonValue::array();
        for (const ClassFigure& figure : report.figures) {
            // Stays null where there is no reference band for the figure, so the key is present
            // either way.
            JsonValue reference = nullptr;
            if (figure.reference)
                reference = {{"median", figure.reference->centre},
                             {"band_low", figure.reference->low},
                             {"band_high", figure.reference->high}};
            // A figure that was not judged keeps its place in the list, with null for the NaN
            // median, spread and limits.
            figures.push_back({{"figure", figure.name.figure},
                               {"record_size", jsonRecordSize(figure.name.recordSize)},
                               {"unit", figure.name.unit},
                               {"lower_is_better", figure.lowerIsBetter},
                               {"median", jsonFiniteOrNull(figure.band.centre)},
                               {"spread", jsonFiniteOrNull(figure.band.spread)},
                               {"band_low", jsonFiniteOrNull(figure.band.low)},
                               {"band_high", jsonFiniteOrNull(figure.band.high)},
                               {"nodes", figure.band.nodes},
                               {"reference", reference}});
        }
        // The separator goes before every class but the first, as JSON allows no trailing comma.
        out += (c == 0 ? "" : ",\n") + dumped({{"class", classJson(report.key)},
                                                 {"description", classDescription(report.key)},
                                                 {"nodes", members},
                                                 {"figures", figures}});
        writeWhenFull(writer);
    }
    out += "],\n\"rows\": [\n";
    // The rows are most of the output: written field by field, the names quoted once each,
    // since a JSON value per row costs more than the whole judgement (bench/fleet_scaling).
    std::vector<std::string> nodeFields(nodes.size());
    // Indexed like nodes, and looked up by member.node below. Each string opens the row's object
    // with "{"; the brace is closed after the note, so the pieces must be joined in that order.
    for (std::size_t n = 0; n < nodes.size(); ++n)
        nodeFields[n] = "{\"node\": " + dumped(nodes[n].name) + ", \"file\": " + dumped(nodes[n].file);
    // Kept across classes, since a class may have no rows: a comma decided by the class or row
    // index could then be misplaced.
    bool first = true;
    for (std::size_t c = 0; c < judgement.classes.size(); ++c) {
        const ClassReport& report = judgement.classes[c];
        // This piece and the figure's begin with a comma because they follow the node's fields.
        const std::string classFields = ", \"class\": " + std::to_string(c + 1) + ", \"program\": " +
                                        dumped(report.key.program) + ", \"build\": " + dumped(report.key.build);
        // Built anew per class, as row.figure counts within the class's own figures.
        std::vector<std::string> figureFields;
        for (const ClassFigure& figure : report.figures)
            figureFields.push_back(", \"figure\": " + dumped(figure.name.figure) + ", \"record_size\": " +
                                   dumped(jsonRecordSize(figure.name.recordSize)) + ", \"unit\": " +
                                   dumped(figure.name.unit));
        for (const FleetRow& row : judgement.rows) {
            if (row.classIndex != static_cast<int>(c))
                continue;
            const ClassFigure& figure = report.figures[static_cast<std::size_t>(row.figure)];
            const ClassMember& member = report.members[static_cast<std::size_t>(row.member)];
            const NodeInterval& interval = row.interval;
            // Stands for a value that does not apply, and jsonNumber turns it into null. A bound
            // with limits 2 and +infinity gives a null estimate, "ci_low" 2 and a null "ci_high";
            // a row without a result has all three null.
            const double nan = std::numeric_limits<double>::quiet_NaN();
            out += first ? "" : ",\n";
            first = false;
            out += nodeFields[static_cast<std::size_t>(member.node)];
            out += classFields;
            out += figureFields[static_cast<std::size_t>(row.figure)];
            out += ", \"estimator\": " + (row.estimator.empty() ? std::string("null") : dumped(row.estimator));
            out += ", \"estimate\": " + jsonNumber(interval.hasResult && !interval.bound ? interval.estimate : nan);
            out += ", \"ci_low\": " + jsonNumber(interval.hasResult ? interval.low : nan);
            out += ", \"ci_high\": " + jsonNumber(interval.hasResult ? interval.high : nan);
            out += ", \"median\": " + jsonNumber(figure.band.centre);
            out += ", \"band_low\": " + jsonNumber(figure.band.low);
            out += ", \"band_high\": " + jsonNumber(figure.band.high);
            out += ", \"ratio\": " + jsonNumber(row.ratio);
            // The verdict's name is quoted without escaping, so the names must stay free of
            // quotes, backslashes and control characters.
            out += ", \"verdict\": \"" + std::string(verdictName(row.verdict)) + "\"";
            out += ", \"note\": " + (row.note.empty() ? std::string("null") : dumped(row.note)) + "}";
            writeWhenFull(writer);
        }
    }
    // No writeWhenFull follows, so at least this ending is still in writer.pending on return and
    // is left to the caller to write.
    out += "\n]}\n";
}

// Writes one flat line per row in the judgement's order, not regrouped by class as in the table
// and JSON. Class remarks, fact differences and reference bands have no column here.
void writeFleetCsv(OutputWriter& writer, const FleetJudgement& judgement, const std::vector<FleetNode>& nodes)
{
    std::string& out = writer.pending;
    // The 18 names must match the order of the fields joined below; nothing checks it, and a field
    // added to one alone shifts the columns after it.
    out += "node,file,class,program,build,figure,record_size,unit,estimator,estimate,ci_low,ci_high,"
                      "median,band_low,band_high,ratio,verdict,note\n";
    for (const FleetRow& row : judgement.rows) {
        const ClassReport& report = judgement.classes[static_cast<std::size_t>(row.classIndex)];
        const ClassFigure& figure = report.figures[static_cast<std::size_t>(row.figure)];
        // From the row to its member within the class, then to the node's index in nodes.
        const FleetNode& node = nodes[static_cast<std::size_t>(report.members[static_cast<std::size_t>(row.member)].node)];
        const NodeInterval& interval = row.interval;
        // Gives an empty field through csvNumber: the estimate of a bound, or the estimate and
        // limits of a row without a result.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The class number counts from 1, to agree with the table's headings and the JSON rows.
        out += csvField(node.name) + "," + csvField(node.file) + "," + std::to_string(row.classIndex + 1) + "," +
               csvField(report.key.program) + "," + csvField(report.key.build) + "," + csvField(figure.name.figure) +
               "," + csvField(figure.name.recordSize) + "," + csvField(figure.name.unit) + "," + csvField(row.estimator) +
               "," + csvNumber(interval.hasResult && !interval.bound ? interval.estimate : nan) + "," +
               csvNumber(interval.hasResult ? interval.low : nan) + "," + csvNumber(interval.hasResult ? interval.high : nan) +
               "," + csvNumber(figure.band.centre) + "," + csvNumber(figure.band.low) + "," + csvNumber(figure.band.high) +
               "," + csvNumber(row.ratio) + "," + std::string(verdictName(row.verdict)) + "," + csvField(row.note) + "\n";
        writeWhenFull(writer);
    }
}
