// The templates are the writers' formats split into lines: a block is read against exactly the
// text that wrote it. Each format yields one line with text and, through its "\n"s, the empty
// lines around it; the empty lines before a heading are not part of the template, since a block
// is found by its heading.
#include "results/report/block_patterns.h"

#include "disk/report_format.h"
#include "system/credited_work.h"
#include "system/report_format.h"

#include <utility>

namespace {

using Group = FigureGroup;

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
            // A figure's printed decimals are those of the conversion that prints it.
            int field = 0;
            for (const FormatStep& step : line.compiled.steps) {
                if (step.kind == 0)
                    continue;
                const FieldTarget& target = line.fields[field++];
                if (target.use == FieldUse::Figure)
                    block.figures[static_cast<std::size_t>(target.figureSlot)].decimals = step.decimals;
            }
        } else {
            line.name = "an empty line";
        }
        if (!(block.lines.empty() && line.format.empty()))
            block.lines.push_back(line);
        start = end + 1;
    }
}

int addFigure(BlockTemplate& block, std::string name, std::string recordSize, std::string unit, FigureGroup group,
              std::string secondsName = {})
{
    const bool lowerIsBetter = unit == "s";
    block.figures.push_back(FigureKind{block.program, std::move(name), std::move(recordSize), std::move(unit), 0,
                                       lowerIsBetter, std::move(secondsName), group});
    return static_cast<int>(block.figures.size()) - 1;
}

FieldTarget figureField(int slot)
{
    return FieldTarget{FieldUse::Figure, slot};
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

BlockTemplate makeDiskTemplate()
{
    BlockTemplate block;
    block.program = Program::Orvane;
    const char* const passFigures[passKindCount] = {"seq_write", "seq_read", "rand_write", "rand_read"};
    int passSlots[passKindCount][recordSizeStepCount];
    for (int kind = 0; kind < passKindCount; ++kind)
        for (int k = 0; k < recordSizeStepCount; ++k)
            passSlots[kind][k] = addFigure(block, passFigures[kind], recordSizeNames()[k], "s", FigureGroup::DiskPass);
    int sizeTotal[recordSizeStepCount];
    int sizeRate[recordSizeStepCount];
    for (int k = 0; k < recordSizeStepCount; ++k)
        sizeTotal[k] = addFigure(block, "size_total", recordSizeNames()[k], "s", FigureGroup::DiskRecordSize);
    // The report computes each rate from the milliseconds of the same passes its seconds add up.
    for (int k = 0; k < recordSizeStepCount; ++k)
        sizeRate[k] = addFigure(block, "size_rate", recordSizeNames()[k], "KB/s", FigureGroup::DiskRecordSize,
                                "size_total");
    const int total = addFigure(block, "total", "", "s", FigureGroup::DiskWhole);
    const int totalRate = addFigure(block, "total_rate", "", "KB/s", FigureGroup::DiskWhole, "total");

    auto sixFields = [](const int (&slots)[recordSizeStepCount]) {
        return std::vector<FieldTarget>{figureField(slots[0]), figureField(slots[1]), figureField(slots[2]),
                                                  figureField(slots[3]), figureField(slots[4]), figureField(slots[5])};
    };
    addFormat(block, resultsHeadingFormat, "the 'DISK I/O results' heading",
              {{FieldUse::FileMb}, {FieldUse::Drive}, {FieldUse::Started}});
    // The time stamp brings a newline of its own: one more empty line after the heading.
    addFormat(block, std::string_view(timestampFormat).substr(std::string_view(timestampFormat).size() - 1), "");
    addFormat(block, totalSecondsFormat, "the 'Total elapsed time' line", {figureField(total)});
    addFormat(block, totalRateFormat, "the 'Total transfer rate' line", {figureField(totalRate)});
    addFormat(block, recordSizeHeaderLine, "the 'Record Size' header");
    addFormat(block, recordSizeRuleLine, "the rule under the header");
    for (int kind = 0; kind < passKindCount; ++kind)
        addFormat(block, passRowFormats[kind], rowName(passRowFormats[kind]), sixFields(passSlots[kind]));
    addFormat(block, stepSecondsFormat, rowName(stepSecondsFormat), sixFields(sizeTotal));
    const std::string ratesLine = stepRatesLine();
    addFormat(block, ratesLine, rowName(stepRatesFormat), sixFields(sizeRate));
    return block;
}

BlockTemplate makeSystemTemplate()
{
    BlockTemplate block;
    block.program = Program::Veskar;
    const char* const processorFigures[] = {"null_loop", "integer", "multiply", "floating_point"};
    const char* const memoryFigures[] = {"create_arrays", "copy_array", "random_copy_array"};
    int processorSlots[4][2];
    int memorySlots[3][3];
    for (int test = 0; test < 4; ++test) {
        const Group group = FigureGroup::Processor;
        processorSlots[test][0] = addFigure(block, processorFigures[test], "", "s", group);
        processorSlots[test][1] = addFigure(block, processorFigures[test], "", "op/s", group, processorFigures[test]);
    }
    for (int test = 0; test < 3; ++test) {
        const Group group = FigureGroup::Memory;
        memorySlots[test][0] = addFigure(block, memoryFigures[test], "", "s", group);
        memorySlots[test][1] = addFigure(block, memoryFigures[test], "", "op/s", group, memoryFigures[test]);
        memorySlots[test][2] = addFigure(block, memoryFigures[test], "", "B/s", group, memoryFigures[test]);
    }
    SystemTimings counts;
    setTestCounts(counts);
    for (int test = 0; test < 4; ++test)
        if (countIsFixed(static_cast<SystemTest>(test)))
            block.figures[static_cast<std::size_t>(processorSlots[test][1])].fixedWork =
                creditedWork(static_cast<SystemTest>(test), counts.entries[test].count).operations;
    for (int test = 0; test < 3; ++test) {
        const SystemTest memoryTest = static_cast<SystemTest>(CreateArrays + test);
        const CreditedWork work = creditedWork(memoryTest, counts.entries[memoryTest].count);
        block.figures[static_cast<std::size_t>(memorySlots[test][1])].fixedWork = work.operations;
        block.figures[static_cast<std::size_t>(memorySlots[test][2])].fixedWork = work.bytes;
    }
    // The calibration ends on the tick that completes its three seconds, and the floating-point
    // test begins straight after it; the memory tests follow it, each where the one before ended.
    block.figures[static_cast<std::size_t>(processorSlots[3][0])].startPhase = ClockPhase::RoundedDown;
    for (int test = 0; test < 3; ++test)
        block.figures[static_cast<std::size_t>(memorySlots[test][0])].startPhase = ClockPhase::Unknown;
    const int totalSeconds = addFigure(block, "total", "", "s", FigureGroup::SystemWhole);
    // The total adds the readings: those of the tests from the floating-point one on are, taken
    // together, the whole ticks from a tick, rounded down.
    block.figures[static_cast<std::size_t>(totalSeconds)].startPhase = ClockPhase::RoundedDown;
    const int totalRate = addFigure(block, "total", "", "op/s", FigureGroup::SystemWhole, "total");
    const int elapsed = addFigure(block, "elapsed", "", "s", FigureGroup::SystemWhole);
    // The run starts at a random phase but ends a fixed time after the calibration's tick.
    block.figures[static_cast<std::size_t>(elapsed)].startPhase = ClockPhase::Unknown;

    addFormat(block, elapsedFormat, "the 'Total elapsed time including overhead' heading", {figureField(elapsed)});
    addFormat(block, tableHeadingLine, "the 'seconds   operations/second' heading");
    addFormat(block, tableRuleLine, "the rule under the heading");
    for (int test = 0; test < 4; ++test)
        addFormat(block, processorRowFormats[test].withRates, rowName(processorRowFormats[test].withRates),
                  {figureField(processorSlots[test][0]), figureField(processorSlots[test][1])});
    for (int test = 0; test < 3; ++test)
        addFormat(block, memoryRowFormats[test].withRates, rowName(memoryRowFormats[test].withRates),
                  {figureField(memorySlots[test][0]), figureField(memorySlots[test][1]),
                   figureField(memorySlots[test][2])});
    addFormat(block, totalRowFormats.withRates, "the 'Total:' row",
              {figureField(totalSeconds), figureField(totalRate)});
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
    static const FigureKind kind = [] {
        FigureKind calibration;
        calibration.program = Program::Veskar;
        calibration.name = "calibration";
        calibration.unit = "count";
        calibration.group = FigureGroup::Calibration;
        return calibration;
    }();
    return kind;
}

Figure calibrationFigure()
{
    const FigureKind& kind = calibrationFigureKind();
    return Figure{kind.name, kind.recordSize, "", kind.unit};
}
