// Between blocks only a heading (or veskar's calibration line) is looked at; everything else,
// banners, progress lines, prompts, is passed over. Inside a block every line must be the next
// line of its template. A line that is not ends the block as cut short, and is then looked at
// once more as text between blocks, since it may be the heading of the next one.
#include "results/report/text_reader.h"

#include <utility>

#include "results/report/started_time.h"
#include "results/report/utf8_text.h"

namespace {

std::string quoted(std::string_view text)
{
    constexpr std::size_t shown = 40;
    std::string result = "'";
    result.append(text.substr(0, shown));
    if (text.size() > shown)
        result += "...";
    return result + "'";
}

Report& currentReport(ReportParser& parser)
{
    return parser.reports[static_cast<int>(parser.block->program)];
}

void damage(ReportParser& parser, long long line, const std::string& what)
{
    ++parser.damagedCount;
    if (parser.sinks.reportDamage)
        parser.sinks.reportDamage(line, what);
}

// Stores the fields of a matched line in the run; false (with the damage reported) when one of
// them cannot be what its figure holds.
bool storeFields(ReportParser& parser, const TemplateLine& line, const LineMatch& match, long long number)
{
    for (int at = 0; at < match.fieldCount; ++at) {
        const FieldTarget& target = line.fields[at];
        const std::string_view text = match.fields[at];
        switch (target.use) {
        case FieldUse::Ignored:
            break;
        case FieldUse::FileMb:
            currentReport(parser).fileMb.assign(text);
            break;
        case FieldUse::Drive:
            currentReport(parser).drive = utf8Text(text);
            break;
        case FieldUse::Started: {
            std::optional<std::string> started = isoStartedTime(text);
            if (!started) {
                damage(parser, number, line.name + ": " + quoted(text) + " is not a date and time");
                return false;
            }
            currentReport(parser).started = std::move(*started);
            break;
        }
        case FieldUse::Figure: {
            // "n/a" is left empty; the line's format lets only a rate field hold it.
            Figure& figure = currentReport(parser).figures[static_cast<std::size_t>(target.figureSlot)];
            if (text != "n/a") {
                if (match.beyondDouble[at]) {
                    damage(parser, number, line.name + ": field " + std::to_string(at + 1) +
                                               " is out of range: " + quoted(text));
                    return false;
                }
                figure.printed.assign(text);
            }
            break;
        }
        }
    }
    return true;
}

void beginBlock(ReportParser& parser, const BlockTemplate& block, long long number)
{
    ++parser.blockCount;
    parser.block = &block;
    parser.nextLine = 0;
    Report& run = parser.reports[static_cast<int>(block.program)];
    if (run.figures.size() != block.figures.size()) {
        run.figures.clear();
        for (const FigureKind& kind : block.figures)
            run.figures.push_back(Figure{kind.name, kind.recordSize, "", kind.unit, &kind});
    }
    for (Figure& figure : run.figures)
        figure.printed.clear();
    run.program = std::string(programName(block.program));
    run.known = block.program;
    run.source = parser.source;
    run.block = parser.blockCount;
    run.line = number;
    run.started.clear();
    run.drive.clear();
    run.fileMb.clear();
    // A calibration line belongs to the veskar report right after it, and to no later block.
    parser.blockCalibration.reset();
    if (block.program == Program::Veskar)
        parser.blockCalibration = std::move(parser.calibrationCount);
    parser.calibrationCount.reset();
}

void endBlock(ReportParser& parser)
{
    Report& run = currentReport(parser);
    if (parser.blockCalibration) {
        Figure figure = calibrationFigure();
        figure.printed = *parser.blockCalibration;
        run.figures.push_back(figure);
    }
    parser.block = nullptr;
    if (parser.sinks.takeRun)
        parser.sinks.takeRun(run);
    if (parser.blockCalibration)
        run.figures.pop_back();
}

// What a line between blocks must begin with to be looked at closer: most lines there are
// progress messages, and these few comparisons pass over them.
struct BetweenBlocks {
    const BlockTemplate* blocks[2];
    std::string_view headingPrefixes[2];
    std::string_view calibrationPrefix;
};

const BetweenBlocks& betweenBlocks()
{
    static const BetweenBlocks table = [] {
        BetweenBlocks made{{&diskBlockTemplate(), &systemBlockTemplate()}, {}, literalPrefix(calibrationLineFormat())};
        for (int at = 0; at < 2; ++at)
            made.headingPrefixes[at] = literalPrefix(made.blocks[at]->lines.front().format);
        return made;
    }();
    return table;
}

// A line between blocks: a heading starts a block, the calibration line is remembered.
void lookBetweenBlocks(ReportParser& parser, std::string_view line, long long number)
{
    const BetweenBlocks& table = betweenBlocks();
    for (int at = 0; at < 2; ++at) {
        if (!line.starts_with(table.headingPrefixes[at]))
            continue;
        const BlockTemplate& block = *table.blocks[at];
        const TemplateLine& heading = block.lines.front();
        const LineMatch match = matchLine(heading.compiled, line);
        if (match.fit == LineFit::Other) {
            ++parser.blockCount;
            damage(parser, number, heading.name + " is damaged: " + quoted(line));
            return;
        }
        beginBlock(parser, block, number);
        if (match.fit == LineFit::BadField) {
            damage(parser, number, heading.name + ": field " + std::to_string(match.badField + 1) +
                                       " is not a number: " + quoted(match.fields[match.badField]));
            parser.block = nullptr;
            return;
        }
        if (!storeFields(parser, heading, match, number)) {
            parser.block = nullptr;
            return;
        }
        parser.nextLine = 1;
        return;
    }
    if (line.starts_with(table.calibrationPrefix)) {
        const LineMatch match = matchLine(calibrationLineProgram(), line);
        if (match.fit == LineFit::Same && !match.beyondDouble[0])
            parser.calibrationCount = std::string(match.fields[0]);
    }
}

}  // namespace

void startParsing(ReportParser& parser, const std::string& source, ReportSinks sinks)
{
    parser.sinks = std::move(sinks);
    parser.block = nullptr;
    parser.nextLine = 0;
    parser.source = utf8Text(source);
    parser.reports[0] = Report{};
    parser.reports[1] = Report{};
    parser.blockCount = 0;
    parser.damagedCount = 0;
    parser.calibrationCount.reset();
    parser.blockCalibration.reset();
}

void parseLine(ReportParser& parser, std::string_view line, long long number, bool overlong)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (parser.block == nullptr) {
        if (!overlong)
            lookBetweenBlocks(parser, line, number);
        return;
    }

    const TemplateLine& expected = parser.block->lines[parser.nextLine];
    const LineMatch match = overlong ? LineMatch{} : matchLine(expected.compiled, line);
    if (match.fit == LineFit::Other) {
        damage(parser, number, "the block of line " + std::to_string(currentReport(parser).line) + " is cut short: " +
                                   quoted(line) + " is not " + expected.name);
        parser.block = nullptr;
        if (!overlong)
            lookBetweenBlocks(parser, line, number);
        return;
    }
    if (match.fit == LineFit::BadField) {
        damage(parser, number, expected.name + ": field " + std::to_string(match.badField + 1) +
                                   " is not a number: " + quoted(match.fields[match.badField]));
        parser.block = nullptr;
        return;
    }
    if (!storeFields(parser, expected, match, number)) {
        parser.block = nullptr;
        return;
    }
    if (++parser.nextLine == parser.block->lines.size())
        endBlock(parser);
}

void finishParsing(ReportParser& parser, long long lastLine)
{
    if (parser.block == nullptr)
        return;
    damage(parser, lastLine, "the block of line " + std::to_string(currentReport(parser).line) +
                                 " is cut short: the input ends before " +
                                 parser.block->lines[parser.nextLine].name);
    parser.block = nullptr;
}

void parseText(ReportParser& parser, std::string_view text)
{
    long long number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        parseLine(parser, text.substr(start, end - start), ++number);
        start = end + 1;
    }
    finishParsing(parser, number);
}
