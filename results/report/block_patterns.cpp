// The templates are the writers' formats split into lines: a block is read against exactly the
// text that wrote it. Each format yields one line with text and, through its "\n"s, the empty
// lines around it; the empty lines before a heading are not part of the template, since a block
// is found by its heading. The figures are the catalogue's (figure_table.h): a template only
// points its fields at them, by the programs' own pass and test names or by the table's rows.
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

// The field of the catalogue's figure of this row at this record size ("" where it has none).
FieldTarget figureField(const BlockTemplate& block, const FigureRow& row, std::string_view recordSize = "")
{
    for (std::size_t slot = 0; slot < block.figures.size(); ++slot) {
        const FigureKind& kind = block.figures[slot];
        if (kind.row == &row && kind.recordSize == recordSize)
            return FieldTarget{FieldUse::Figure, static_cast<int>(slot)};
    }
    return FieldTarget{};
}

// The fields of every row of a pass kind or test, in the table's order, which is the order the
// report prints them in: seconds, then operations, then bytes per second.
template <std::size_t rowCount>
std::vector<FieldTarget> partFields(const BlockTemplate& block, const FigureRow (&rows)[rowCount], int part)
{
    std::vector<FieldTarget> fields;
    for (const FigureRow& row : rows)
        if (row.part == part)
            fields.push_back(figureField(block, row));
    return fields;
}

// The table's seconds row of an orvane pass kind.
const FigureRow& passRow(int kind)
{
    for (const FigureRow& row : figure_table::orvaneRows)
        if (row.part == kind)
            return row;
    return figure_table::orvaneRows[0];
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

// One row's figure at each of the six record sizes, in the report's column order.
std::vector<FieldTarget> sixFields(const BlockTemplate& block, const FigureRow& row)
{
    std::vector<FieldTarget> fields;
    for (const std::string& size : recordSizeNames())
        fields.push_back(figureField(block, row, size));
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
    using namespace figure_table;
    addFormat(block, totalSecondsFormat, "the 'Total elapsed time' line", {figureField(block, orvaneRows[DiskTotal])});
    addFormat(block, totalRateFormat, "the 'Total transfer rate' line", {figureField(block, orvaneRows[DiskTotalRate])});
    addFormat(block, recordSizeHeaderLine, "the 'Record Size' header");
    addFormat(block, recordSizeRuleLine, "the rule under the header");
    for (int kind = 0; kind < passKindCount; ++kind)
        addFormat(block, passRowFormats[kind], rowName(passRowFormats[kind]),
                  sixFields(block, passRow(kind)));
    addFormat(block, stepSecondsFormat, rowName(stepSecondsFormat), sixFields(block, orvaneRows[SizeTotal]));
    const std::string ratesLine = stepRatesLine();
    addFormat(block, ratesLine, rowName(stepRatesFormat), sixFields(block, orvaneRows[SizeRate]));
    return block;
}

BlockTemplate makeSystemTemplate()
{
    BlockTemplate block;
    block.program = Program::Veskar;
    block.figures = figureCatalogue(Program::Veskar);
    using namespace figure_table;
    addFormat(block, elapsedFormat, "the 'Total elapsed time including overhead' heading",
              {figureField(block, veskarRows[Elapsed])});
    addFormat(block, tableHeadingLine, "the 'seconds   operations/second' heading");
    addFormat(block, tableRuleLine, "the rule under the heading");
    for (int test = NullLoop; test <= FloatingPoint; ++test)
        addFormat(block, processorRowFormats[test].withRates, rowName(processorRowFormats[test].withRates),
                  partFields(block, veskarRows, test));
    for (int test = CreateArrays; test <= RandomCopy; ++test) {
        const RowFormats& formats = memoryRowFormats[test - CreateArrays];
        addFormat(block, formats.withRates, rowName(formats.withRates), partFields(block, veskarRows, test));
    }
    addFormat(block, totalRowFormats.withRates, "the 'Total:' row",
              {figureField(block, veskarRows[SystemTotal]), figureField(block, veskarRows[SystemTotalOperations])});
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

Figure calibrationFigure()
{
    const FigureKind& kind = calibrationFigureKind();
    return Figure{kind.name, kind.recordSize, "", kind.unit, &kind};
}
