// What a figure is and whose report it is are settled where a report is read: the text reader
// knows each figure's catalogue entry from the line it reads, the document reader looks it up
// once from the run's texts, and a figure or program no catalogue knows is carried through
// with none. And the one judgement of a printed number that both readers use.
#include <gtest/gtest.h>

#include <string>

#include "results/report/document_reader.h"
#include "results/report/printed_number.h"
#include "results/tests/parse_collect.h"
#include "results/tests/report_samples.h"

namespace {

void expectIdentified(const Report& run, Program program)
{
    ASSERT_EQ(run.known, program) << run.program;
    ASSERT_FALSE(run.figures.empty()) << run.program << ": a run without figures shows no identity";
    for (const Figure& figure : run.figures) {
        ASSERT_NE(figure.kind, nullptr) << figure.name << " " << figure.recordSize << " " << figure.unit;
        EXPECT_EQ(figure.kind, findFigureKind(program, figure.name, figure.recordSize, figure.unit)) << figure.name;
    }
}

TEST(FigureIdentity, TheTextReaderGivesEveryFigureItsCatalogueEntry)
{
    const ParsedText parsed = parsedText(sampleLogBlock() + sampleSystemOutput());
    ASSERT_EQ(parsed.runs.size(), 2u);
    expectIdentified(parsed.runs[0], Program::Orvane);
    expectIdentified(parsed.runs[1], Program::Veskar);
    // The calibration's count goes with veskar's report, known as well.
    EXPECT_EQ(parsed.runs[1].figures.back().name, "calibration");
}

std::vector<Report> runsOfDocument(const std::string& runs)
{
    const std::string text = R"({"format": "benchlog", "version": 1, "runs": [)" + runs + "]}";
    std::vector<Report> read;
    const DocumentOutcome outcome = readDocument(text, nullptr, [&](const Report& run) { read.push_back(run); },
                                                 [](long long, const std::string& what) { ADD_FAILURE() << what; });
    EXPECT_TRUE(outcome.isDocument) << outcome.problem;
    return read;
}

TEST(FigureIdentity, TheDocumentReaderLooksEachFigureUpOnceAndCarriesWhatNoCatalogueKnows)
{
    const std::vector<Report> runs = runsOfDocument(
        R"({"program": "veskar", "source": "a", "block": 1, "line": 1, "figures": [)"
        R"({"figure": "integer", "unit": "s", "value": 0.0125},)"
        R"({"figure": "integer", "unit": "op/s", "value": 8000000000.4},)"
        R"({"figure": "invented", "unit": "s", "value": 0.0125}]},)"
        R"({"program": "somebody", "source": "b", "block": 1, "line": 1, "figures": [)"
        R"({"figure": "integer", "unit": "s", "value": 0.5}]})");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].known, Program::Veskar);
    ASSERT_EQ(runs[0].figures.size(), 3u);
    EXPECT_EQ(runs[0].figures[0].kind, findFigureKind(Program::Veskar, "integer", "", "s"));
    EXPECT_EQ(runs[0].figures[1].kind, findFigureKind(Program::Veskar, "integer", "", "op/s"));
    EXPECT_EQ(runs[0].figures[2].kind, nullptr);
    // A value without its printed text is printed with the decimals of the figure's own
    // conversion; an invented figure, as the shortest text that reads back.
    EXPECT_EQ(runs[0].figures[0].printed, "0.013");
    EXPECT_EQ(runs[0].figures[1].printed, "8000000000");
    EXPECT_EQ(runs[0].figures[2].printed, "0.0125");
    EXPECT_EQ(runs[1].known, std::nullopt);
    EXPECT_EQ(runs[1].program, "somebody");
    ASSERT_EQ(runs[1].figures.size(), 1u);
    EXPECT_EQ(runs[1].figures[0].kind, nullptr);
    EXPECT_EQ(runs[1].figures[0].printed, "0.5");
}

struct NumberCase {
    std::string text;
    bool isNumber;
    int decimals;
    bool plainWhole;
    bool withinDouble;
};

TEST(PrintedNumber, JudgesTheShapeOfAPrintedNumberOnce)
{
    const std::string digits308 = "1" + std::string(307, '0');
    const NumberCase cases[] = {
        {"0", true, -1, true, true},
        {"-0", true, -1, true, true},
        {"12.50", true, 2, true, true},
        {"-0.001", true, 3, true, true},
        {"007", true, -1, false, true},
        {"00.5", true, 1, false, true},
        {"", false, -1, false, false},
        {"-", false, -1, false, false},
        {"1.", false, -1, false, false},
        {".5", false, -1, false, false},
        {"+1", false, -1, false, false},
        {" 1", false, -1, false, false},
        {"1 ", false, -1, false, false},
        {"1e5", false, -1, false, false},
        {"inf", false, -1, false, false},
        {"0x10", false, -1, false, false},
        {"1.2.3", false, -1, false, false},
        {"n/a", false, -1, false, false},
        // The largest double has 309 whole digits: every shorter number is within range.
        {digits308 + ".5", true, 1, true, true},
        {"17" + std::string(307, '0'), true, -1, true, true},
        {"18" + std::string(307, '0'), true, -1, true, false},
        {"-" + digits308 + "00", true, -1, true, false},
    };
    for (const NumberCase& row : cases) {
        const PrintedNumber number = printedNumber(row.text);
        const std::string shown = row.text.substr(0, 12);
        EXPECT_EQ(number.isNumber, row.isNumber) << shown;
        if (!row.isNumber)
            continue;
        EXPECT_EQ(number.decimals, row.decimals) << shown;
        EXPECT_EQ(number.plainWhole, row.plainWhole) << shown;
        EXPECT_EQ(number.withinDouble, row.withinDouble) << shown;
    }
}

}  // namespace
