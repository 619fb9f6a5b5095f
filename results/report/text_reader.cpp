// Between blocks only a heading (or veskar's calibration line) is looked at; everything else,
// banners, progress lines, prompts, is passed over. Inside a block every line must be the next
// line of its template. A line that is not ends the block as cut short, and is then looked at
// once more as text between blocks, since it may be the heading of the next one.
#include "results/report/text_reader.h"

#include <utility>

#include "results/report/short_text.h"
#include "results/report/started_time.h"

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
            parser.run.fileMb.assign(text);
            break;
        case FieldUse::Drive:
            parser.run.drive.assign(text);
            break;
        case FieldUse::Started: {
            if (!storeIsoStartedTime(text, parser.run.started)) {
                damage(parser, number, line.name + ": " + quoted(text) + " is not a date and time");
                return false;
            }
            break;
        }
        case FieldUse::Figure: {
            Figure& figure = parser.run.figures[static_cast<std::size_t>(target.figureSlot)];
            if (text == "n/a") {
                if (figure.unit == "s") {
                    damage(parser, number, line.name + ": field " + std::to_string(at + 1) + " is not a number: 'n/a'");
                    return false;
                }
                figure.printed.clear();
            } else {
                assignText(figure.printed, text);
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
    Report& run = parser.run;
    run.program = block.program;
    run.block = parser.blockCount;
    run.line = number;
    run.started.clear();
    run.drive.clear();
    run.fileMb.clear();
    // The names and units stay from the last block of the same kind; only the numbers are new.
    // (endBlock only ever appends the calibration figure after them.) A captured session
    // alternates the two kinds, so each keeps a list of its own.
    if (parser.figuresOf != &block && parser.otherFiguresOf == &block) {
        std::swap(run.figures, parser.otherFigures);
        std::swap(parser.figuresOf, parser.otherFiguresOf);
    }
    if (parser.figuresOf == &block && run.figures.size() >= block.figures.size()) {
        run.figures.resize(block.figures.size());
        for (Figure& figure : run.figures)
            figure.printed.clear();
        return;
    }
    if (parser.figuresOf != nullptr) {
        std::swap(run.figures, parser.otherFigures);
        parser.otherFiguresOf = parser.figuresOf;
    }
    run.figures.resize(block.figures.size());
    for (std::size_t at = 0; at < block.figures.size(); ++at) {
        Figure& figure = run.figures[at];
        const FigureKind& model = block.figures[at];
        figure.name = model.name;
        figure.recordSize = model.recordSize;
        figure.unit = model.unit;
        figure.printed.clear();
    }
    parser.figuresOf = &block;
}

void endBlock(ReportParser& parser)
{
    if (parser.block == &systemBlockTemplate()) {
        if (parser.calibrationCount) {
            Figure figure = calibrationFigure();
            figure.printed = *parser.calibrationCount;
            parser.run.figures.push_back(figure);
        }
        parser.calibrationCount.reset();
    }
    parser.block = nullptr;
    if (parser.sinks.takeRun)
        parser.sinks.takeRun(parser.run);
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && sameBytes(text.data(), prefix.data(), prefix.size());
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
        if (!startsWith(line, table.headingPrefixes[at]))
            continue;
        const BlockTemplate& block = *table.blocks[at];
        const TemplateLine& heading = block.lines.front();
        LineMatch& match = parser.match;
        matchLineInto(heading.compiled, line, match);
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
    if (startsWith(line, table.calibrationPrefix)) {
        LineMatch& match = parser.match;
        matchLineInto(calibrationLineProgram(), line, match);
        if (match.fit == LineFit::Same)
            parser.calibrationCount = std::string(match.fields[0]);
    }
}

}  // namespace

void startParsing(ReportParser& parser, const std::string& source, ReportSinks sinks)
{
    parser.sinks = std::move(sinks);
    parser.block = nullptr;
    parser.nextLine = 0;
    parser.run = Report{};
    parser.figuresOf = nullptr;
    parser.otherFigures.clear();
    parser.otherFiguresOf = nullptr;
    parser.run.source = source;
    parser.run.figureLabelsPlain = true;  // the labels are the templates' (block_templates.cpp)
    parser.blockCount = 0;
    parser.damagedCount = 0;
    parser.calibrationCount.reset();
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
    LineMatch& match = parser.match;
    if (overlong) {
        match.fit = LineFit::Other;
        match.fieldCount = 0;
    } else {
        matchLineInto(expected.compiled, line, match);
    }
    if (match.fit == LineFit::Other) {
        damage(parser, number, "the block of line " + std::to_string(parser.run.line) + " is cut short: " +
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
    damage(parser, lastLine, "the block of line " + std::to_string(parser.run.line) +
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
