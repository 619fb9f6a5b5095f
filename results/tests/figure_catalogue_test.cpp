// The figure catalogue against what the writers really print: a figure's decimals must be those
// of its printed text and of the conversion its line prints it with, every figure must be read
// from exactly one field, every rate must name seconds that exist, and no figure is listed twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "results/report/block_patterns.h"
#include "results/report/figure_catalogue.h"
#include "results/tests/parse_collect.h"
#include "results/tests/report_samples.h"

namespace {

int decimalsOf(const std::string& printed)
{
    const std::size_t point = printed.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(printed.size() - point - 1);
}

struct ProgramSample {
    Program program;
    std::string text;
};

TEST(FigureCatalogue, DecimalsAreThoseTheWritersPrint)
{
    const ProgramSample samples[] = {{Program::Orvane, sampleLogBlock(7)}, {Program::Veskar, sampleSystemOutput(37)}};
    for (const ProgramSample& sample : samples) {
        const ParsedText parsed = parsedText(sample.text);
        ASSERT_EQ(parsed.runs.size(), 1u);
        for (const Figure& figure : parsed.runs[0].figures) {
            const FigureKind* kind = findFigureKind(sample.program, figure.name, figure.recordSize, figure.unit);
            ASSERT_NE(kind, nullptr) << figure.name << " " << figure.recordSize << " " << figure.unit;
            EXPECT_EQ(decimalsOf(figure.printed), kind->decimals) << figure.name << " " << figure.printed;
        }
    }
}

// The table states each figure's decimals; the writers' formats, which the templates are made of,
// must print it with exactly those, and each figure must have a field of its own to be read from.
TEST(FigureCatalogue, EveryFigureHasOneFieldPrintedWithItsDecimals)
{
    for (const BlockTemplate* block : {&diskBlockTemplate(), &systemBlockTemplate()}) {
        const std::vector<FigureKind>& catalogue = figureCatalogue(block->program);
        ASSERT_EQ(block->figures.data(), catalogue.data());
        std::vector<int> fieldsOf(catalogue.size(), 0);
        for (const TemplateLine& line : block->lines) {
            int field = 0;
            for (const FormatStep& step : line.compiled.steps) {
                if (step.kind == 0)
                    continue;
                const FieldTarget& target = line.fields[field++];
                if (target.use != FieldUse::Figure)
                    continue;
                ASSERT_GE(target.figureSlot, 0) << line.name;
                ASSERT_LT(static_cast<std::size_t>(target.figureSlot), catalogue.size()) << line.name;
                const FigureKind& kind = catalogue[static_cast<std::size_t>(target.figureSlot)];
                ++fieldsOf[static_cast<std::size_t>(target.figureSlot)];
                EXPECT_EQ(step.decimals, kind.decimals) << line.name << ": " << kind.name << " " << kind.unit;
            }
        }
        for (std::size_t slot = 0; slot < catalogue.size(); ++slot)
            EXPECT_EQ(fieldsOf[slot], 1) << catalogue[slot].name << " " << catalogue[slot].recordSize << " "
                                         << catalogue[slot].unit;
    }
}

// A fixed work is what the writer divides by the seconds: a report of spans long enough to print
// every rate gives it back, to within the rounding of the printed rate, for operations and bytes
// alike. The floating-point test, whose count its calibration sets, has none.
TEST(FigureCatalogue, FixedWorkIsWhatTheWriterDividesBy)
{
    const ParsedText parsed = parsedText(sampleSystemOutput(37));
    ASSERT_EQ(parsed.runs.size(), 1u);
    const std::vector<Figure>& figures = parsed.runs[0].figures;
    const auto printedValue = [&figures](const FigureKind& kind) {
        for (const Figure& figure : figures)
            if (figure.name == kind.name && figure.recordSize == kind.recordSize && figure.unit == kind.unit)
                return figureValue(figure);
        return std::optional<double>();
    };
    int fixed = 0;
    for (const FigureKind& kind : figureCatalogue(Program::Veskar)) {
        if (kind.fixedWork == 0.0)
            continue;
        ++fixed;
        const FigureKind* seconds = kind.seconds;
        ASSERT_NE(seconds, nullptr) << kind.name;
        const std::optional<double> rate = printedValue(kind);
        const std::optional<double> span = printedValue(*seconds);
        ASSERT_TRUE(rate && span) << kind.name << " " << kind.unit;
        EXPECT_NEAR(*rate * *span, kind.fixedWork, 0.5 * *span) << kind.name << " " << kind.unit;
    }
    EXPECT_EQ(fixed, 9) << "three processor tests' operations, three memory tests' operations and bytes";
    EXPECT_EQ(findFigureKind(Program::Veskar, "floating_point", "", "op/s")->fixedWork, 0.0);
}

// The links between entries, both ways: a rate to the seconds of its own record size and
// those seconds back to it, and a row's figure at every record size.
TEST(FigureCatalogue, EveryRateIsLinkedToSecondsOfItsOwnRecordSize)
{
    int rates = 0;
    for (const Program program : {Program::Orvane, Program::Veskar}) {
        std::set<std::tuple<std::string, std::string, std::string>> seen;
        for (const FigureKind& kind : figureCatalogue(program)) {
            EXPECT_TRUE(seen.insert({kind.name, kind.recordSize, kind.unit}).second) << kind.name;
            EXPECT_EQ(kind.isSeconds, kind.unit == "s") << kind.name;
            EXPECT_EQ(&atRecordSize(kind, kind.recordSize), &kind) << kind.name;
            if (kind.isSeconds) {
                EXPECT_EQ(kind.seconds, nullptr) << kind.name;
                EXPECT_EQ(spanSecondsOf(kind), &kind) << kind.name;
                for (const FigureKind* rate : kind.rates)
                    EXPECT_EQ(rate->seconds, &kind) << kind.name << " " << rate->unit;
                continue;
            }
            ++rates;
            const FigureKind* seconds = kind.seconds;
            ASSERT_NE(seconds, nullptr) << kind.name << " " << kind.unit;
            EXPECT_TRUE(seconds->isSeconds) << kind.name;
            EXPECT_EQ(spanSecondsOf(kind), seconds) << kind.name;
            EXPECT_EQ(seconds->recordSize, kind.recordSize) << kind.name;
            EXPECT_EQ(seconds->group, kind.group) << kind.name;
            EXPECT_EQ(seconds->startPhase, kind.startPhase) << kind.name << " " << kind.unit;
            EXPECT_NE(std::find(seconds->rates.begin(), seconds->rates.end(), &kind), seconds->rates.end()) << kind.name;
        }
    }
    EXPECT_EQ(rates, 6 + 1 + 11) << "orvane's size_rate at six sizes and total_rate; veskar's op/s and B/s";
    const FigureKind* sizeRate = findFigureKind(Program::Orvane, "size_rate", "512", "KB/s");
    ASSERT_NE(sizeRate, nullptr);
    EXPECT_EQ(&atRecordSize(*sizeRate, "4096"), findFigureKind(Program::Orvane, "size_rate", "4096", "KB/s"));
    EXPECT_EQ(sizeRate->seconds, findFigureKind(Program::Orvane, "size_total", "512", "s"));
    const FigureKind* copy = findFigureKind(Program::Veskar, "copy_array", "", "s");
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->rates.size(), 2u);
    EXPECT_EQ(copy->rates[0]->unit, "op/s");
    EXPECT_EQ(copy->rates[1]->unit, "B/s");
    EXPECT_EQ(spanSecondsOf(calibrationFigureKind()), nullptr);
}

TEST(FigureCatalogue, ProgramsAndRecordSizesByName)
{
    EXPECT_EQ(programNamed("orvane"), Program::Orvane);
    EXPECT_EQ(programNamed("veskar"), Program::Veskar);
    EXPECT_EQ(programNamed("orvane-v3"), std::nullopt);
    EXPECT_EQ(recordSizeNames(), (std::vector<std::string>{"512", "1024", "2048", "4096", "8192", "16384"}));
    EXPECT_NE(findFigureKind(Program::Veskar, "calibration", "", "count"), nullptr);
    EXPECT_EQ(findFigureKind(Program::Orvane, "calibration", "", "count"), nullptr);
}

}  // namespace
