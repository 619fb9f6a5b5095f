// Numbers are shown with four significant digits in the table (enough to see a 5 % difference)
// and in JSON and CSV with the fewest digits that read back as the same number.
#include "results/analysis/fleet_table.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "results/analysis/estimators.h"
#include "results/analysis/fleet_reference.h"
#include "results/analysis/number_text.h"
#include "results/formats/csv.h"
#include "results/formats/json.h"
#include "results/report/printable_text.h"

namespace {

// Characters, not bytes: fleetText leaves valid UTF-8 and \xNN escapes.
std::size_t displayWidth(const std::string& text)
{
    std::size_t width = 0;
    for (unsigned char c : text)
        if ((c & 0xc0) != 0x80)
            ++width;
    return width;
}

// At most width characters; a longer text ends in "~" so the cut is seen.
std::string fitted(const std::string& text, std::size_t width)
{
    if (displayWidth(text) <= width)
        return text + std::string(width - displayWidth(text), ' ');
    std::string cut;
    std::size_t shown = 0;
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
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return;
    std::string line = text.substr(0, start);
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
        while (displayWidth(line) > fleetTableColumns) {
            out += fitted(line, fleetTableColumns) + "\n";
            line = indent;
        }
        start = end + 1;
    }
    if (!line.empty() && line != indent)
        out += line + "\n";
}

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

std::string differenceText(const FactDifference& difference)
{
    const auto known = [](const std::string& text) { return text.empty() ? std::string("unknown") : text; };
    return difference.fact + " " + known(difference.value) + " (others: " + known(difference.others) + ")";
}

// A finite number with all its digits; null where it has none.
std::string jsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    char text[40];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string csvNumber(double value)
{
    if (std::isnan(value))
        return "";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char text[40];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// A text from a file as JSON: escaped as every output escapes it, null where empty.
std::string jsonText(const std::string& text)
{
    return JsonValue(fleetText(text)).dump();
}

JsonValue jsonTextOrNull(const std::string& text)
{
    return text.empty() ? JsonValue(nullptr) : JsonValue(fleetText(text));
}

const FleetNode& nodeOf(const std::vector<FleetNode>& nodes, const ClassReport& report, int member)
{
    return nodes[static_cast<std::size_t>(report.members[static_cast<std::size_t>(member)].node)];
}

// The figure a row is of; none for the row of a class without figures.
const ClassFigure* figureOf(const ClassReport& report, const FleetRow& row)
{
    return row.figure < 0 ? nullptr : &report.figures[static_cast<std::size_t>(row.figure)];
}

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
        if (off.empty() && noResult.empty() && notJudged.empty())
            text += ", all within";
        if (!off.empty())
            text += "; off: " + off;
        if (!noResult.empty())
            text += "; without a result: " + noResult;
        if (!notJudged.empty())
            text += "; not judged (fewer than " + std::to_string(leastNodesToJudge) + " nodes in the class)";
        int moved = 0;
        for (const ClassFigure& figure : report.figures)
            moved += figure.classMoved;
        if (moved > 0)
            text += "; the class moved off the reference in " + std::to_string(moved) + " of " +
                    std::to_string(report.figures.size()) +
                    " figures (the machine room, the load, a new kernel?): its nodes are judged against each other";
        appendWrapped(out, text, "    ");
    }
}

// The nodes found off or failing, each with what it came to and its likely causes.
void appendCauses(std::string& out, const FleetJudgement& judgement, const std::vector<FleetNode>& nodes,
                  const std::vector<std::vector<MemberTally>>& tallies)
{
    bool any = false;
    for (std::size_t c = 0; c < judgement.classes.size(); ++c) {
        const ClassReport& report = judgement.classes[c];
        for (std::size_t m = 0; m < report.members.size(); ++m) {
            const ClassMember& member = report.members[m];
            const FleetNode& node = nodeOf(nodes, report, static_cast<int>(m));
            const MemberTally& tally = tallies[c][m];
            const bool failed = member.failedRuns > 0;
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
            const std::string cause = causeText(member);
            if (!cause.empty())
                text += "; " + fleetText(cause);
            appendWrapped(out, text, "    ");
        }
    }
}

void appendRowsHeader(std::string& out)
{
    out += fitted("node", 14) + " " + fitted("figure", 17) + " " + rightAligned("size", 5) + " " +
           fitted("unit", 5) + " " + rightAligned("estimate", 9) + " " + rightAligned("95 % interval", 20) + " " +
           rightAligned("ratio", 5) + "  verdict\n";
}

std::string rowLine(const FleetRow& row, const ClassReport& report, const std::vector<FleetNode>& nodes, bool wide)
{
    const ClassFigure* figure = figureOf(report, row);
    const NodeInterval& interval = row.interval;
    std::string range;
    if (interval.hasResult)
        range = fourDigitText(interval.low) + ".." + fourDigitText(interval.high);
    const std::string estimate = !interval.hasResult ? ""
                                 : interval.bound    ? std::string(estimatorName(Estimator::Bound))
                                                     : fourDigitText(interval.estimate);
    char ratio[16] = "";
    // Two decimals where a ratio is near 1, fewer for the far-off ones, so it keeps its column.
    if (std::isfinite(row.ratio))
        std::snprintf(ratio, sizeof ratio,
                      std::fabs(row.ratio) >= 100  ? "%.0f"
                      : std::fabs(row.ratio) >= 10 ? "%.1f"
                                                   : "%.2f",
                      row.ratio);
    const std::string name = figure ? fleetText(figureName(figure->name)) : "(none)";
    const std::string size = figure ? fleetText(figureRecordSize(figure->name)) : "";
    const std::string unit = figure ? fleetText(figureUnit(figure->name)) : "";
    std::string line = fitted(fleetText(nodeLabel(nodeOf(nodes, report, row.member))), 14) + " " + fitted(name, 17) +
                       " " + rightAligned(size, 5) + " " + fitted(unit, 5) + " " + rightAligned(estimate, 9) + " " +
                       rightAligned(range, 20) + " " + rightAligned(ratio, 5) + "  ";
    const std::string verdict = fleetText(verdictText(row));
    line += wide ? verdict : fitted(verdict, fleetTableColumns - displayWidth(line));
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

void appendClassDetail(OutputWriter& writer, const FleetJudgement& judgement, std::size_t c,
                       const std::vector<FleetNode>& nodes, const std::vector<std::string>& distinctions, bool wide)
{
    std::string& out = writer.pending;
    const ClassReport& report = judgement.classes[c];
    out += "\n";
    appendWrapped(out, classHeading(judgement, c, distinctions) + ": " + fleetText(classDescription(report.key)), "  ");
    if (!report.figuresWithoutResult.empty()) {
        std::string text = "  no node gave:";
        for (std::size_t f = 0; f < report.figuresWithoutResult.size(); ++f) {
            const FleetFigure& figure = report.figuresWithoutResult[f];
            text += (f == 0 ? " " : ", ") + fleetText(figureName(figure)) +
                    (figureRecordSize(figure).empty() ? "" : " " + fleetText(figureRecordSize(figure)));
        }
        appendWrapped(out, text, "    ");
    }
    bool headed = false;
    std::size_t within = 0;
    for (const FleetRow& row : judgement.rows) {
        if (row.classIndex != static_cast<int>(c))
            continue;
        if (!wide && row.verdict == FleetVerdict::Within) {
            ++within;
            continue;
        }
        if (!headed)
            appendRowsHeader(out);
        headed = true;
        out += rowLine(row, report, nodes, wide) + "\n";
        writeWhenFull(writer);
    }
    if (within > 0)
        out += "  " + std::to_string(within) + " rows within (--wide shows them)\n";
}

}  // namespace

std::string fleetText(std::string_view text)
{
    return printableText(text);
}

std::vector<std::vector<MemberTally>> tallyMembers(const FleetJudgement& judgement)
{
    std::vector<std::vector<MemberTally>> tallies;
    for (const ClassReport& report : judgement.classes)
        tallies.emplace_back(report.members.size());
    for (const FleetRow& row : judgement.rows) {
        MemberTally& tally = tallies[static_cast<std::size_t>(row.classIndex)][static_cast<std::size_t>(row.member)];
        tally.figures += row.figure >= 0;
        switch (row.verdict) {
        case FleetVerdict::Outlier:
            ++tally.outliers;
            tally.worse += row.note == "worse";
            break;
        case FleetVerdict::BelowReference: ++tally.belowReference; break;
        case FleetVerdict::ClassMoved: ++tally.classMoved; break;
        case FleetVerdict::NotJudged: ++tally.notJudged; break;
        case FleetVerdict::NoResult:
            if (tally.noResult++ == 0)
                tally.noResultWhy = row.note;
            break;
        case FleetVerdict::Within: break;
        }
    }
    return tallies;
}

bool tallyOff(const MemberTally& tally)
{
    return tally.outliers + tally.belowReference + tally.classMoved > 0;
}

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
    if (tally.noResult > 0)
        add("no result in " + std::to_string(tally.noResult) + (tally.figures > 0 ? of : "") + ": " +
            tally.noResultWhy);
    if (tally.notJudged > 0)
        add("not judged in " + std::to_string(tally.notJudged) + of);
    return text.empty() ? "within" : text;
}

std::string causeText(const ClassMember& member)
{
    if (!member.off && member.failedRuns == 0)
        return "";
    std::string text;
    for (const FactDifference& difference : member.differences)
        text += (text.empty() ? "differs in: " : "; ") + differenceText(difference);
    const bool likely = !member.differences.empty() && member.differences.front().likelyCause;
    if (member.off && !likely)
        text = std::string(noFactDiffers) + (text.empty() ? "" : " (" + text + ")");
    return text;
}

void writeFleetTable(OutputWriter& writer, const FleetJudgement& judgement, const std::vector<FleetNode>& nodes,
                     const FleetTableOptions& options)
{
    std::vector<FleetClass> keys;
    for (const ClassReport& report : judgement.classes)
        keys.push_back(report.key);
    const std::vector<std::string> distinctions = classDistinctions(keys);
    const std::vector<std::vector<MemberTally>> tallies = tallyMembers(judgement);
    appendSummary(writer.pending, judgement, nodes, tallies, distinctions);
    appendCauses(writer.pending, judgement, nodes, tallies);
    for (std::size_t c = 0; c < judgement.classes.size(); ++c)
        appendClassDetail(writer, judgement, c, nodes, distinctions, options.wide);
    writeWhenFull(writer);
}

namespace {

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
    JsonValue reference = nullptr;
    if (figure.reference)
        reference = {{"median", figure.reference->centre},
                     {"band_low", figure.reference->low},
                     {"band_high", figure.reference->high}};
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

JsonValue escapedClassJson(const FleetClass& key)
{
    JsonValue object = classJson(key);
    for (auto& [name, value] : object.items())
        value = fleetText(value.get<std::string>());
    return object;
}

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
    std::vector<std::string> nodeFields(nodes.size());
    for (std::size_t n = 0; n < nodes.size(); ++n)
        nodeFields[n] = "{\"node\": " + jsonText(nodes[n].name) + ", \"file\": " + jsonText(nodes[n].file);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    bool first = true;
    for (std::size_t c = 0; c < judgement.classes.size(); ++c) {
        const ClassReport& report = judgement.classes[c];
        const std::string classFields = ", \"class\": " + std::to_string(c + 1) + ", \"program\": " +
                                        jsonText(report.key.program) + ", \"build\": " + jsonText(report.key.build);
        std::vector<std::string> figureFields;
        for (const ClassFigure& figure : report.figures)
            figureFields.push_back(", \"figure\": " + jsonText(figureName(figure.name)) + ", \"record_size\": " +
                                   jsonRecordSize(fleetText(figureRecordSize(figure.name))).dump() + ", \"unit\": " +
                                   jsonText(figureUnit(figure.name)));
        for (const FleetRow& row : judgement.rows) {
            if (row.classIndex != static_cast<int>(c))
                continue;
            const ClassFigure* figure = figureOf(report, row);
            const NodeInterval& interval = row.interval;
            out += first ? "" : ",\n";
            first = false;
            out += nodeFields[static_cast<std::size_t>(report.members[static_cast<std::size_t>(row.member)].node)];
            out += classFields;
            out += figure ? figureFields[static_cast<std::size_t>(row.figure)]
                          : std::string(", \"figure\": null, \"record_size\": null, \"unit\": null");
            out += ", \"estimator\": " + (row.estimator.empty() ? std::string("null") : jsonText(row.estimator));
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

void writeFleetCsv(OutputWriter& writer, const FleetJudgement& judgement, const std::vector<FleetNode>& nodes)
{
    std::string& out = writer.pending;
    out += "node,file,class,program,build,figure,record_size,unit,estimator,estimate,ci_low,ci_high,"
           "median,band_low,band_high,ratio,verdict,note\n";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto field = [](const std::string& text) { return csvField(fleetText(text)); };
    for (const FleetRow& row : judgement.rows) {
        const ClassReport& report = judgement.classes[static_cast<std::size_t>(row.classIndex)];
        const ClassFigure* figure = figureOf(report, row);
        const FleetNode& node = nodeOf(nodes, report, row.member);
        const NodeInterval& interval = row.interval;
        out += field(node.name) + "," + field(node.file) + "," + std::to_string(row.classIndex + 1) + "," +
               field(report.key.program) + "," + field(report.key.build) + "," +
               (figure ? field(figureName(figure->name)) + "," + field(figureRecordSize(figure->name)) + "," +
                             field(figureUnit(figure->name))
                       : std::string(",,")) +
               "," + field(row.estimator) + "," +
               csvNumber(interval.hasResult && !interval.bound ? interval.estimate : nan) + "," +
               csvNumber(interval.hasResult ? interval.low : nan) + "," +
               csvNumber(interval.hasResult ? interval.high : nan) + "," +
               csvNumber(figure ? figure->band.centre : nan) + "," + csvNumber(figure ? figure->band.low : nan) + "," +
               csvNumber(figure ? figure->band.high : nan) + "," + csvNumber(row.ratio) + "," +
               std::string(verdictName(row.verdict)) + "," + field(row.note) + "\n";
        writeWhenFull(writer);
    }
}
