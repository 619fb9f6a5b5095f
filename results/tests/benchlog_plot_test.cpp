// benchlog plot end to end on orvane's own log, bad inputs, and the help of both commands. The
// chart of a real run's results file is checked with that run (benchlog_run_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "testing/program_builds.h"
#include "testing/program_runner.h"
#include "testing/test_directory.h"
#include "testing/xml_document.h"

namespace {

std::string programIn(const char* name)
{
    return std::string(programDirectory) + "/" + name;
}

ProgramRun run(const char* program, std::vector<std::string> arguments, const std::string& drives = "")
{
    RunOptions options;
    options.arguments = std::move(arguments);
    if (!drives.empty())
        options.environment = {{"ORVANE_DRIVES", drives}};
    return runProgram(programIn(program), options);
}

TEST(PlotCommand, PlotsOrvanesOwnLogOneSeriesPerFileSize)
{
    TestDirectory directory;
    std::filesystem::create_directory(directory.path + "/d");
    for (const char* size : {"1", "2", "2"})
        ASSERT_EQ(run("orvane", {"d", size, "1"}, directory.path).exitStatus, 0);
    const std::string chart = directory.path + "/log.svg";
    const ProgramRun plotted = run("benchlog", {"plot", directory.path + "/d/ORVANE.LOG", "-o", chart, "--title", "Our log"});
    ASSERT_EQ(plotted.exitStatus, 0) << describeEnding(plotted);
    const XmlDocument document = parseXml(readWholeFile(chart));
    ASSERT_EQ(document.error, "");
    std::set<std::string> legend;
    bool titled = false;
    for (const XmlElement* element : allElements(*document.root)) {
        titled = titled || element->text == "Our log";
        if (element->attribute("class") == "legend-entry")
            for (const auto& child : element->children)
                if (child->name == "text")
                    legend.insert(child->text);
        EXPECT_NE(element->attribute("data-panel"), "veskar");
    }
    EXPECT_TRUE(titled);
    EXPECT_EQ(legend, (std::set<std::string>{"ORVANE.LOG, drive D 1 MB", "ORVANE.LOG, drive D 2 MB"}));
}

TEST(PlotCommand, BadInputsAreUsageErrors)
{
    TestDirectory directory;
    writeWholeFile(directory.path + "/notes.txt", "no report in here\n");
    const std::string chart = directory.path + "/chart.svg";
    struct PlotCase {
        std::vector<std::string> arguments;
        const char* what;
    };
    const PlotCase cases[] = {
        {{"plot", directory.path + "/notes.txt", "-o", chart}, "a file without a report"},
        {{"plot", directory.path + "/missing.log", "-o", chart}, "a file that is not there"},
        {{"plot", directory.path + "/notes.txt"}, "no output named"},
    };
    for (const PlotCase& row : cases) {
        const ProgramRun plotted = run("benchlog", row.arguments);
        EXPECT_EQ(plotted.exitStatus, 2) << row.what << "\n" << describeEnding(plotted);
        EXPECT_FALSE(plotted.standardError.empty()) << row.what;
        EXPECT_FALSE(std::filesystem::exists(chart)) << row.what;
    }
}

TEST(RunAndPlotHelp, RunAndPlotExplainThemselves)
{
    for (const char* command : {"run", "plot"}) {
        const ProgramRun help = run("benchlog", {command, "--help"});
        EXPECT_EQ(help.exitStatus, 0) << command;
        EXPECT_NE(help.standardOutput.find("Exit status:"), std::string::npos) << command << help.standardOutput;
    }
}

}  // namespace
