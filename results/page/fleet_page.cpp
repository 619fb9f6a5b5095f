// Every name on the page (node, host, file, fact, class) comes from a results file and is escaped
// by htmlText or tableHtml. A large fleet is most of its bytes in its node x figure tables: one
// short cell per node and figure, the number behind it in data-value.
#include "results/page/fleet_page.h"

#include <cmath>
#include <map>

#include "results/analysis/fleet_table.h"
#include "results/analysis/number_text.h"
#include "results/page/html_page.h"
#include "results/page/sorted_nodes_chart.h"

namespace {

// Turns the judgement of a fleet into one HTML page and the tables on it. A judgement row carries
// positions instead of names: classIndex selects a class, member a place within that class, and
// the member's node a place in nodes. So nodes must be the very list the judgement was made from,
// in the same order. fleetPage first collects the nodes found off and those with failed runs for
// the header, then writes a section for each class, with fleetRowsTable for a small class and
// fleetMatrixTable for a large one.
const FleetNode& nodeOf(const FleetJudgement& judgement, const std::vector<FleetNode>& nodes, const FleetRow& row)
{
    // Two steps, because row.member counts within its class: member 0 of the second class may well
    // be nodes[7].
    const ClassReport& report = judgement.classes[static_cast<std::size_t>(row.classIndex)];
    return nodes[static_cast<std::size_t>(report.members[static_cast<std::size_t>(row.member)].node)];
}

// Joins name, record size and unit, leaving out the size where there is none. Table cells, column
// headings and the list of nodes found off all use it, so a figure reads the same throughout the
// page.
std::string figureLabel(const FleetFigure& name)
{
    const std::string& recordSize = figureRecordSize(name);
    return figureName(name) + (recordSize.empty() ? "" : " " + recordSize) + " " + figureUnit(name);
}

// Empty without a result, so that the cell stays blank instead of showing limits that were not
// measured.
std::string intervalText(const NodeInterval& interval)
{
    return interval.hasResult ? fourDigitText(interval.low) + ".." + fourDigitText(interval.high) : "";
}

std::string verdictWords(const FleetRow& row)
{
    // The loop edits this copy; verdictName's own form, underscores included, is still used for
    // the row marks. The note is joined on afterwards and keeps its underscores.
    std::string words(verdictName(row.verdict));
    for (char& c : words)
        if (c == '_')
            c = ' ';
    return row.note.empty() ? words : words + ": " + row.note;
}

// What makes the class a class, fact by fact.
std::string classFacts(const FleetClass& key)
{
    // A vector of pairs keeps the facts in the order written. An empty file size has to become
    // "none" here, since the loop below would call it "unknown".
    const std::vector<std::pair<std::string, std::string>> facts = {
        {"program", key.program},
        {"build", key.build},
        {"compiler flags", key.flags.empty() ? "unknown" : key.flags},
        {"file size", key.fileMb.empty() ? "none" : key.fileMb + " MB"},
        {"processor", key.machine.processor},
        {"logical processors", key.machine.logicalProcessors},
        {"memory", key.machine.memory},
        {"caches", key.machine.caches},
        {"file system", key.machine.fileSystem}};
    std::string out = "<dl class=\"facts\">\n";
    for (const auto& [name, value] : facts)
        out += "<dt>" + htmlText(name) + "</dt><dd>" + htmlText(value.empty() ? "unknown" : value) + "</dd>\n";
    return out + "</dl>\n";
}

// One row per figure of the class. The columns whose last field is true hold ranges: their cells
// carry low and high as numbers beside the text.
Table bandTable(const ClassReport& report)
{
    Table table{"Each figure's band: the median of the nodes' estimates, widened by the spread or the threshold",
                {{"figure", "figure", Align::Left, "", 0, "", false},
                 {"nodes", "nodes", Align::Right, "", 0, "  ", false},
                 {"median", "median", Align::Right, "", 0, "  ", false},
                 {"band", "band", Align::Right, "", 0, "  ", true},
                 {"reference", "reference band", Align::Right, "", 0, "  ", true},
                 {"better", "better", Align::Left, "", 0, "  ", false}},
                {}};
    for (const ClassFigure& figure : report.figures) {
        TableCell band = textCell(figure.band.judged ? fourDigitText(figure.band.low) + ".." + fourDigitText(figure.band.high) : "");
        band.low = figure.band.low;
        band.high = figure.band.high;
        // Stays an empty cell where the figure has no reference band.
        TableCell reference;
        if (figure.reference) {
            reference.text = fourDigitText(figure.reference->low) + ".." + fourDigitText(figure.reference->high);
            reference.low = figure.reference->low;
            reference.high = figure.reference->high;
        }
        // The cells must stand in the order of the columns above. numberCell keeps the full value
        // behind the rounded text, and the last cell tells the reader which direction is the good
        // one.
        table.rows.push_back({{textCell(figureLabel(figure.name)),
                               numberCell(std::to_string(figure.band.nodes), figure.band.nodes),
                               numberCell(fourDigitText(figure.band.centre), figure.band.centre), band, reference,
                               textCell(figureLowerIsBetter(figure.name) ? "lower" : "higher")},
                              ""});
    }
    return table;
}

}  // namespace

// Picks one class's rows out of the whole judgement and keeps their order. Nothing is sorted here,
// so the title's "found off first" relies on the order of judgement.rows.
Table fleetRowsTable(const FleetJudgement& judgement, const std::vector<FleetNode>& nodes, int classIndex, bool offOnly)
{
    Table table{offOnly ? "The nodes found off, figure by figure" : "Every node and figure, the nodes found off first",
                {{"node", "node", Align::Left, "", 0, "", false},
                 {"figure", "figure", Align::Left, "", 0, " ", false},
                 {"estimate", "estimate", Align::Right, "", 0, " ", false},
                 {"ci", "95 % interval", Align::Right, "", 0, " ", true},
                 {"ratio", "ratio to median", Align::Right, "", 0, " ", false},
                 {"band", "band", Align::Right, "", 0, " ", true},
                 {"verdict", "verdict", Align::Left, "", 0, "  ", false}},
                {}};
    const ClassReport& report = judgement.classes[static_cast<std::size_t>(classIndex)];
    for (const FleetRow& row : judgement.rows) {
        // offOnly narrows the table to the rows that need attention; fleetPage uses it for classes
        // too large to list in full.
        if (row.classIndex != classIndex || (offOnly && !isOff(row.verdict)))
            continue;
        // A node of a class without any figure has one row, of no figure.
        const ClassFigure* figure = row.figure >= 0 ? &report.figures[static_cast<std::size_t>(row.figure)] : nullptr;
        const NodeInterval& interval = row.interval;
        // Three cases: no result gives a blank cell, a bound gives the word "bound" and no number,
        // since it has limits but no estimate, and anything else gives the estimate as text and as
        // number.
        TableCell estimate = textCell(interval.hasResult ? (interval.bound ? "bound" : fourDigitText(interval.estimate)) : "");
        if (interval.hasResult && !interval.bound)
            estimate.number = interval.estimate;
        // A bound does show its limits here, because only hasResult is asked.
        TableCell range = textCell(intervalText(interval));
        if (interval.hasResult) {
            range.low = interval.low;
            range.high = interval.high;
        }
        // The number is set only for a finite ratio, so that no NaN or infinity ends up as the
        // cell's value.
        TableCell ratio = textCell(fleetRatioText(row.ratio));
        if (std::isfinite(row.ratio))
            ratio.number = row.ratio;
        TableCell band = textCell("");
        // The pointer is tested first, since a row without a figure has no band to ask. That row
        // and an unjudged band both leave the cell blank.
        if (figure != nullptr && figure->band.judged) {
            band = textCell(fourDigitText(figure->band.low) + ".." + fourDigitText(figure->band.high));
            band.low = figure->band.low;
            band.high = figure->band.high;
        }
        // The last value is the row's mark and takes the verdict's plain name; the visible cell
        // has the worded verdict with its note.
        table.rows.push_back({{textCell(nodeLabel(nodeOf(judgement, nodes, row))),
                               textCell(figure != nullptr ? figureLabel(figure->name) : "(no figure)"),
                               estimate, range, ratio, band, textCell(verdictWords(row))},
                              std::string(verdictName(row.verdict))});
    }
    return table;
}

// Turns the rows on their side: judgement.rows has an entry per node and figure, this table a line
// per node with a column per figure.
Table fleetMatrixTable(const FleetJudgement& judgement, const std::vector<FleetNode>& nodes, int classIndex)
{
    const ClassReport& report = judgement.classes[static_cast<std::size_t>(classIndex)];
    Table table{"Each node's estimate of each figure (a bound's limits); * marks a figure the node is off in",
                {{"node", "node", Align::Left, "", 0, "", false}},
                {}};
    // Columns follow report.figures, so figure f stands in column f + 1, after the node. All of
    // them must exist before the first line is added, because a line is sized by the number of
    // columns.
    for (const ClassFigure& figure : report.figures)
        table.columns.push_back({figureLabel(figure.name), figureLabel(figure.name), Align::Right, "", 0, " ", false});
    // Position of each member's line in the table, -1 until its first row turns up. Lines
    // therefore appear in the order in which the judgement first names their nodes. Positions are
    // kept and not pointers, since table.rows may move as it grows.
    std::vector<int> rowOfMember(report.members.size(), -1);
    for (const FleetRow& row : judgement.rows) {
        if (row.classIndex != classIndex)
            continue;
        // A reference, so that the assignment below is remembered for this member's later rows.
        // rowOfMember does not grow, so it stays valid.
        int& at = rowOfMember[static_cast<std::size_t>(row.member)];
        if (at < 0) {
            at = static_cast<int>(table.rows.size());
            // Starts with the node's name alone; resize fills the rest with empty cells. A figure
            // for which the node has no row thus stays blank, while a row without a result reads
            // "none".
            TableRow added{{textCell(nodeLabel(nodeOf(judgement, nodes, row)))}, ""};
            added.cells.resize(table.columns.size());
            table.rows.push_back(added);
        }
        // Fetched only after the push_back above, which may move the lines and would leave an
        // earlier reference dangling.
        TableRow& line = table.rows[static_cast<std::size_t>(at)];
        const NodeInterval& interval = row.interval;
        TableCell cell;
        if (interval.hasResult) {
            // A bound has no estimate, so its cell shows the limits and takes the lower one as its
            // number.
            cell = interval.bound ? textCell(intervalText(interval)) : numberCell(fourDigitText(interval.estimate), interval.estimate);
            if (interval.bound)
                cell.number = interval.low;
        } else {
            cell = textCell("none");
        }
        // The star belongs to the cell, the mark to the whole line. Each further row found off
        // overwrites the mark, so the last one in the judgement's order stays.
        if (isOff(row.verdict)) {
            cell.text += " *";
            line.mark = std::string(verdictName(row.verdict));
        }
        // A row without a figure has no column to go to, yet its mark was set above, so the line
        // still shows that the node is off.
        if (row.figure >= 0)
            line.cells[static_cast<std::size_t>(row.figure) + 1] = cell;
    }
    return table;
}

// The header needs totals over all classes, so the rows and members are gone through once before
// any class section is written. chartSvg may be empty; large classes then get charts drawn here.
std::string fleetPage(const FleetJudgement& judgement, const std::vector<FleetNode>& nodes, const FleetRule& rule,
                      const std::string& chartSvg, const std::string& title)
{
    // The nodes found off, each once, in the judgement's order, with the figures they are off in.
    std::map<std::pair<int, int>, std::vector<std::string>> offFigures;
    // The map is ordered by its key, so this list is what keeps the judgement's order.
    std::vector<std::pair<int, int>> offOrder;
    long long failedNodes = 0;
    for (const FleetRow& row : judgement.rows) {
        if (!isOff(row.verdict))
            continue;
        // member repeats from class to class, so it identifies a node only together with the
        // class.
        const std::pair<int, int> key{row.classIndex, row.member};
        // This test must come before offFigures[key] below, which inserts the key; the other way
        // round no key would ever reach offOrder.
        if (offFigures.find(key) == offFigures.end())
            offOrder.push_back(key);
        const std::vector<ClassFigure>& figures = judgement.classes[static_cast<std::size_t>(row.classIndex)].figures;
        // A row without a figure concerns the node as a whole and is worded "every figure".
        offFigures[key].push_back((row.figure >= 0 ? figureLabel(figures[static_cast<std::size_t>(row.figure)].name)
                                                   : std::string("every figure")) +
                                  " " + verdictWords(row));
    }
    // Failed runs are reported beside the verdicts: they add to the answer and get a list of their
    // own, but change neither its colour nor the exit status named there.
    std::string failures;
    for (const ClassReport& report : judgement.classes)
        for (const ClassMember& member : report.members)
            if (member.failedRuns > 0) {
                ++failedNodes;
                failures += "<li>" + htmlText(nodeLabel(nodes[static_cast<std::size_t>(member.node)])) + ": " +
                            htmlText(std::to_string(member.failedRuns) + " of " + std::to_string(member.runs) +
                                     " runs failed") +
                            "</li>\n";
            }
    // Decides both the colour of the answer and the status it names, while the count in the text
    // comes from offOrder.
    const bool anyOff = anyNodeOff(judgement);
    // For 2 nodes off among 40 in 3 classes, with a threshold of 5, this and the next step read "2
    // of 40 nodes are off their class's band or reference (3 classes, threshold 5 %)".
    std::string answer = offOrder.empty()
                             ? "Every one of the " + std::to_string(nodes.size()) + " nodes lies within its class's band"
                             : std::to_string(offOrder.size()) + " of " + std::to_string(nodes.size()) +
                                   " nodes are off their class's band or reference";
    answer += " (" + std::to_string(judgement.classes.size()) + (judgement.classes.size() == 1 ? " class" : " classes") +
              formatted(", threshold %g %%)", rule.thresholdPercent);
    if (failedNodes > 0)
        answer += "; " + std::to_string(failedNodes) + " nodes had failed runs";
    // The std::string is needed: both operands would otherwise be plain character pointers, which
    // cannot be added.
    answer += std::string(". The exit status is ") + (anyOff ? "1." : "0.");
    std::string body = "<header>\n<h1>" + htmlText(title) + "</h1>\n<p class=\"answer " + (anyOff ? "bad" : "good") +
                       "\" data-answer=\"fleet\">" + htmlText(answer) + "</p>\n";
    if (!offOrder.empty()) {
        body += "<h2 id=\"off-heading\">The nodes found off, with their likely cause</h2>\n<ul class=\"findings\" id=\"off\">\n";
        for (const auto& key : offOrder) {
            const ClassReport& report = judgement.classes[static_cast<std::size_t>(key.first)];
            const ClassMember& member = report.members[static_cast<std::size_t>(key.second)];
            const FleetNode& node = nodes[static_cast<std::size_t>(member.node)];
            // Joins the facts in which the member differs from its class. With none recorded the
            // cause stays empty, and the item says so in words.
            std::string cause;
            for (const FactDifference& difference : member.differences)
                cause += (cause.empty() ? "" : "; ") + factDifferenceText(difference);
            // The key is certain to be there, since offOrder only holds keys that were also put
            // into the map.
            const std::vector<std::string>& figures = offFigures[key];
            std::string figureText;
            // Names six figures at most, so that a node off in everything does not fill the
            // header: nine give the first six "and 3 more".
            for (std::size_t f = 0; f < figures.size() && f < 6; ++f)
                figureText += (f == 0 ? "" : ", ") + figures[f];
            if (figures.size() > 6)
                figureText += " and " + std::to_string(figures.size() - 6) + " more";
            // Classes are counted from 1 for the reader, as in the section headings and ids below,
            // so the number here leads to the right section.
            body += "<li class=\"outlier\" data-node=\"" + htmlText(node.name) + "\"><strong>" + htmlText(nodeLabel(node)) +
                    "</strong> (" + htmlText(node.file) + ", class " + std::to_string(key.first + 1) + "): " +
                    htmlText(cause.empty() ? "differs from its class in no recorded fact" : "differs in " + cause) +
                    ". Off in " + htmlText(figureText) + ".</li>\n";
        }
        body += "</ul>\n";
    }
    if (!failures.empty())
        body += "<h2 id=\"failed-heading\">Nodes with failed runs</h2>\n<ul class=\"findings\">\n" + failures + "</ul>\n";
    body += "</header>\n<main>\n";
    for (std::size_t c = 0; c < judgement.classes.size(); ++c) {
        const ClassReport& report = judgement.classes[c];
        const int index = static_cast<int>(c);
        std::string contents = paragraph(classDescription(report.key), "note") + classFacts(report.key);
        if (report.members.size() < 3)
            contents += paragraph("Fewer than 3 nodes: no node can be told apart from the rest.", "note");
        // Figures for which no node of the class had a result are named here, so that their
        // absence from the tables is explained.
        if (!report.figuresWithoutResult.empty()) {
            std::string names;
            for (const FleetFigure& name : report.figuresWithoutResult)
                names += (names.empty() ? "" : ", ") + figureLabel(name);
            contents += paragraph("No node gave: " + names + ".", "note");
        }
        // Prefixes the ids of the class's tables, such as class-2-bands and class-2-matrix, which
        // keeps them unique across the page.
        const std::string id = "class-" + std::to_string(c + 1);
        contents += "<div class=\"scroll\">\n" + tableHtml(bandTable(report), {id + "-bands", "sortable", "", {}}) + "</div>\n";
        // A full row for each node and figure grows quickly: 40 nodes with 12 figures would make
        // 480 rows, the matrix makes 40 lines. Above the limit the matrix takes over.
        if (report.members.size() <= fleetRowsUpToNodes) {
            contents += "<div class=\"scroll\">\n" +
                        tableHtml(fleetRowsTable(judgement, nodes, index, false), {id + "-rows", "sortable filterable", "", {}}) +
                        "</div>\n";
        } else {
            // The matrix only stars a node found off; its interval, ratio and band are in this
            // table, which is left out when it would be empty.
            const Table offRows = fleetRowsTable(judgement, nodes, index, true);
            if (!offRows.rows.empty())
                contents += "<div class=\"scroll\">\n" + tableHtml(offRows, {id + "-off", "sortable", "", {}}) + "</div>\n";
            contents += "<div class=\"scroll\">\n" +
                        tableHtml(fleetMatrixTable(judgement, nodes, index), {id + "-matrix", "sortable filterable", "", {}}) +
                        "</div>\n";
            // Charts per figure are drawn only when the caller passed no chart of its own, and
            // only for classes above the limit.
            if (chartSvg.empty()) {
                contents += "<figure>\n<div class=\"charts\">";
                for (std::size_t f = 0; f < report.figures.size(); ++f)
                    contents += sortedNodesSvg(judgement, nodes, index, static_cast<int>(f));
                contents += "</div>\n<figcaption>Each figure's nodes sorted by their estimates (the line) with their "
                            "intervals (the shaded area) over the class's band; a mark for each node found off. The "
                            "table above is their text.</figcaption>\n</figure>\n";
            }
        }
        body += pageSection(id,
                            "Class " + std::to_string(c + 1) + " of " + std::to_string(judgement.classes.size()) + ": " +
                                std::to_string(report.members.size()) + (report.members.size() == 1 ? " node" : " nodes"),
                            contents);
    }
    // A chart passed in covers all the classes, so it gets one section at the end and is not
    // repeated in each.
    if (!chartSvg.empty())
        body += pageSection("chart", "Chart",
                            inlineChart(chartSvg, "Per class and figure the nodes sorted by their estimates with their "
                                                  "intervals and the class's band; the tables above are its text."));
    body += "</main>\n";
    return htmlPage(title, body);
}
