// The templates are the writers' formats split into lines: a block is read against exactly the
// text that wrote it. Each format yields one line with text and, through its "\n"s, the empty
// lines around it; the empty lines before a heading are not part of the template, since a block
// is found by its heading. The figures are the catalogue's (figure_table.h): a template only
// points its fields at them by the programs' own pass and test names.
#include "results/report/block_patterns.h"

#include "disk/report_format.h"
#include "results/report/figure_table.h"
#include "system/report_format.h"

namespace {

// Adds the lines of format; the line with text gets name and fields.
void addFormat(BlockTemplate& block, std::string_view format, const std::string& name,
               const std::vector<FieldTarget>& fields = {})
{
    std::size_t start = 0;
    while (start < format.size()) {
        std::size_t end = format.find('\n', start);
        if (end == std::string_view::npos)
            end = format.size();
        TemplateLine line;
        line.format = std::string(format.substr(start, end - start));
        line.compiled = compileFormat(line.format);
        if (!line.format.empty()) {
            line.name = name;
            int at = 0;
            for (const FieldTarget& field : fields)
                line.fields[at++] = field;
        } else {
            line.name = "an empty line";
        }
        if (!(block.lines.empty() && line.format.empty()))
            block.lines.push_back(line);
        start = end + 1;
    }
}

// The field of the catalogue's figure of this name, record size and unit. A name the table
// lacks leaves the field unread, which the catalogue's test of one field per figure catches.
FieldTarget figureField(const BlockTemplate& block, std::string_view name, std::string_view recordSize,
                        std::string_view unit)
{
    for (std::size_t slot = 0; slot < block.figures.size(); ++slot) {
        const FigureKind& kind = block.figures[slot];
        if (kind.name == name && kind.recordSize == recordSize && kind.unit == unit)
            return FieldTarget{FieldUse::Figure, static_cast<int>(slot)};
    }
    return FieldTarget{};
}

// The table's name for a pass kind or test.
template <std::size_t rowCount>
const char* partName(const FigureRow (&rows)[rowCount], int part)
{
    for (const FigureRow& row : rows)
        if (row.part == part)
            return row.name;
    return "";
}

std::string rowName(const char* format)
{
    std::string label(literalPrefix(format));
    while (!label.empty() && label.back() == ' ')
        label.pop_back();
    return "the '" + label + "' row";
}

// The rates line is printed from ready-made fields; read back, each field is a rate.
std::string stepRatesLine()
{
    std::string line = stepRatesFormat;
    for (std::size_t at = line.find("%s"); at != std::string::npos; at = line.find("%s", at))
        line.replace(at, 2, stepRateFormat);
    return line;
}

// One figure at each of the six record sizes, in the report's column order.
std::vector<FieldTarget> sixFields(const BlockTemplate& block, std::string_view name, std::string_view unit)
{
    std::vector<FieldTarget> fields;
    for (const std::string& size : recordSizeNames())
        fields.push_back(figureField(block, name, size, unit));
    return fields;
}

BlockTemplate makeDiskTemplate()
{
    BlockTemplate block;
    block.program = Program::Orvane;
    block.figures = figureCatalogue(Program::Orvane);
    addFormat(block, resultsHeadingFormat, "the 'DISK I/O results' heading",
              {{FieldUse::FileMb}, {FieldUse::Drive}, {FieldUse::Started}});
    // The time stamp brings a newline of its own: one more empty line after the heading.
    addFormat(block, std::string_view(timestampFormat).substr(std::string_view(timestampFormat).size() - 1), "");
    addFormat(block, totalSecondsFormat, "the 'Total elapsed time' line", {figureField(block, "total", "", "s")});
    addFormat(block, totalRateFormat, "the 'Total transfer rate' line",
              {figureField(block, "total_rate", "", "KB/s")});
    addFormat(block, recordSizeHeaderLine, "the 'Record Size' header");
    addFormat(block, recordSizeRuleLine, "the rule under the header");
    for (int kind = 0; kind < passKindCount; ++kind)
        addFormat(block, passRowFormats[kind], rowName(passRowFormats[kind]),
                  sixFields(block, partName(figure_table::orvaneRows, kind), "s"));
    addFormat(block, stepSecondsFormat, rowName(stepSecondsFormat), sixFields(block, "size_total", "s"));
    const std::string ratesLine = stepRatesLine();
    addFormat(block, ratesLine, rowName(stepRatesFormat), sixFields(block, "size_rate", "KB/s"));
    return block;
}

BlockTemplate makeSystemTemplate()
{
    BlockTemplate block;
    block.program = Program::Veskar;
    block.figures = figureCatalogue(Program::Veskar);
    const auto testField = [&block](int test, std::string_view unit) {
        return figureField(block, partName(figure_table::veskarRows, test), "", unit);
    };
    addFormat(block, elapsedFormat, "the 'Total elapsed time including overhead' heading",
              {figureField(block, "elapsed", "", "s")});
    addFormat(block, tableHeadingLine, "the 'seconds   operations/second' heading");
    addFormat(block, tableRuleLine, "the rule under the heading");
    for (int test = NullLoop; test <= FloatingPoint; ++test)
        addFormat(block, processorRowFormats[test].withRates, rowName(processorRowFormats[test].withRates),
                  {testField(test, "s"), testField(test, "op/s")});
    for (int test = CreateArrays; test <= RandomCopy; ++test) {
        const RowFormats& formats = memoryRowFormats[test - CreateArrays];
        addFormat(block, formats.withRates, rowName(formats.withRates),
                  {testField(test, "s"), testField(test, "op/s"), testField(test, "B/s")});
    }
    addFormat(block, totalRowFormats.withRates, "the 'Total:' row",
              {figureField(block, "total", "", "s"), figureField(block, "total", "", "op/s")});
    return block;
}

}  // namespace

const BlockTemplate& diskBlockTemplate()
{
    static const BlockTemplate block = makeDiskTemplate();
    return block;
}

const BlockTemplate& systemBlockTemplate()
{
    static const BlockTemplate block = makeSystemTemplate();
    return block;
}

const std::string& calibrationLineFormat()
{
    static const std::string line(calibrationFormat, sizeof calibrationFormat - 2);
    return line;
}

const CompiledFormat& calibrationLineProgram()
{
    static const CompiledFormat program = compileFormat(calibrationLineFormat());
    return program;
}

const FigureKind& calibrationFigureKind()
{
    static const FigureKind kind = figureKindOf(Program::Veskar, figure_table::calibrationRow, "");
    return kind;
}

Figure calibrationFigure()
{
    const FigureKind& kind = calibrationFigureKind();
    return Figure{kind.name, kind.recordSize, "", kind.unit, &kind};
}
