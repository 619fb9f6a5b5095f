// The figure catalogue against what the writers really print: a figure's decimals must be those
// of its printed text, every rate must name seconds that exist, and no figure is listed twice.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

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

TEST(FigureCatalogue, EveryRateNamesSecondsOfItsOwnRecordSize)
{
    for (const Program program : {Program::Orvane, Program::Veskar}) {
        std::set<std::tuple<std::string, std::string, std::string>> seen;
        for (const FigureKind& kind : figureCatalogue(program)) {
            EXPECT_TRUE(seen.insert({kind.name, kind.recordSize, kind.unit}).second) << kind.name;
            EXPECT_EQ(kind.lowerIsBetter, kind.unit == "s") << kind.name;
            if (kind.unit == "s") {
                EXPECT_TRUE(kind.secondsName.empty()) << kind.name;
                continue;
            }
            const FigureKind* seconds = findFigureKind(program, kind.secondsName, kind.recordSize, "s");
            ASSERT_NE(seconds, nullptr) << kind.name << " " << kind.unit;
            EXPECT_EQ(seconds->group, kind.group) << kind.name;
        }
    }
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
