// The built benchlog end to end: on logs and captured output of every build of both programs,
// and every exit status a user or a CI job can see.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "results/tests/report_samples.h"
#include "testing/program_builds.h"
#include "testing/program_runner.h"
#include "testing/test_directory.h"

namespace {

std::string benchlogPath()
{
    return std::string(programDirectory) + "/benchlog";
}

ProgramRun benchlog(const std::vector<std::string>& arguments, const std::string& standardInput = "")
{
    RunOptions options;
    options.arguments = arguments;
    options.standardInput = standardInput;
    return runProgram(benchlogPath(), options);
}

std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// csv on the input, json on the input and csv on that JSON: the same rows.
void expectCsvAndJsonAgree(const std::string& input, std::size_t rows, const TestDirectory& directory)
{
    const ProgramRun csv = benchlog({"csv", input});
    ASSERT_EQ(csv.exitStatus, 0) << describeEnding(csv) << csv.standardError;
    EXPECT_EQ(csv.standardError, "");
    EXPECT_EQ(lineCount(csv.standardOutput), rows + 1);
    const ProgramRun json = benchlog({"json", input});
    ASSERT_EQ(json.exitStatus, 0) << json.standardError;
    const std::string jsonPath = directory.path + "/runs.json";
    writeWholeFile(jsonPath, json.standardOutput);
    const ProgramRun again = benchlog({"csv", jsonPath});
    ASSERT_EQ(again.exitStatus, 0) << again.standardError;
    EXPECT_EQ(again.standardOutput, csv.standardOutput);
}

class OrvaneBuildLog : public ::testing::TestWithParam<ProgramBuild> {};

TEST_P(OrvaneBuildLog, EveryBlockOfTheLogIsRead)
{
    SKIP_UNLESS_RUNNABLE(GetParam());
    TestDirectory drives;
    const std::string drive = drives.path + "/d";
    std::filesystem::create_directory(drive);
    RunOptions options;
    options.arguments = {"d", "1", "1"};
    options.environment = {{"ORVANE_DRIVES", drives.path}};
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(runProgram(programPath(GetParam()), options).exitStatus, 0);
    options.arguments = {"d", "1"};
    const ProgramRun console = runProgram(programPath(GetParam()), options);
    ASSERT_EQ(console.exitStatus, 0);
    writeWholeFile(drives.path + "/console.txt", console.standardOutput);

    expectCsvAndJsonAgree(drive + "/ORVANE.LOG", 2 * 38, drives);
    expectCsvAndJsonAgree(drives.path + "/console.txt", 38, drives);
}

INSTANTIATE_TEST_SUITE_P(EveryBuild, OrvaneBuildLog, ::testing::ValuesIn(buildsOf("orvane")), testNameOf);

class VeskarBuildOutput : public ::testing::TestWithParam<ProgramBuild> {};

TEST_P(VeskarBuildOutput, TheCapturedReportIsRead)
{
    SKIP_UNLESS_RUNNABLE(GetParam());
    TestDirectory directory;
    const ProgramRun veskar = runProgram(programPath(GetParam()), RunOptions{});
    ASSERT_EQ(veskar.exitStatus, 0);
    writeWholeFile(directory.path + "/veskar.txt", veskar.standardOutput);
    // 20 figures and the calibration count.
    expectCsvAndJsonAgree(directory.path + "/veskar.txt", 21, directory);
    // The same output through standard input, its rows sourced from "-".
    const ProgramRun piped = benchlog({"csv", "-"}, withCrLf(veskar.standardOutput));
    ASSERT_EQ(piped.exitStatus, 0) << piped.standardError;
    EXPECT_EQ(lineCount(piped.standardOutput), 22u);
    EXPECT_EQ(piped.standardOutput.find("\n-,1,"), piped.standardOutput.find('\n'));
}

INSTANTIATE_TEST_SUITE_P(EveryBuild, VeskarBuildOutput, ::testing::ValuesIn(buildsOf("veskar")), testNameOf);

TEST(BenchlogRun, ExitStatusesAndMessages)
{
    TestDirectory directory;
    const std::string good = directory.path + "/good.log";
    const std::string damaged = directory.path + "/damaged.log";
    const std::string empty = directory.path + "/banner.txt";
    writeWholeFile(good, sampleLogBlock());
    const std::string block = sampleLogBlock(20);
    writeWholeFile(damaged, block.substr(0, block.find("Random Reads")) + sampleLogBlock());
    writeWholeFile(empty, "ORVANE Version 2.00.06 BETA\n");
    const std::string json = directory.path + "/other.json";
    writeWholeFile(json, "{\"runs\": []}\n");
    struct StatusCase {
        const char* row;
        std::vector<std::string> arguments;
        int status;
        std::string inError;  // text the standard error must hold
    };
    const StatusCase cases[] = {
        {"all read", {"csv", good, good}, 0, ""},
        {"a damaged block", {"json", good, damaged}, 1, damaged + ":13: the block of line 2 is cut short"},
        {"a file that is not there", {"csv", good, directory.path + "/none"}, 2, "none: cannot open"},
        {"a folder", {"csv", directory.path}, 2, ""},
        {"no block at all", {"csv", empty}, 2, "banner.txt: no orvane results block or veskar report in it"},
        {"JSON that is not ours", {"csv", good, json}, 2, "other.json:1: not a benchlog document"},
        {"no command", {}, 2, ""},
        {"an unknown command", {"plot3d", good}, 2, ""},
        {"no file", {"csv"}, 2, "FILE is required"},
        {"compare with one file", {"compare", good}, 2, ""},
        {"an alpha out of range", {"compare", "--alpha", "2", good, good}, 2, ""},
    };
    for (const StatusCase& row : cases) {
        const ProgramRun result = benchlog(row.arguments);
        EXPECT_EQ(result.exitStatus, row.status) << row.row << ": " << describeEnding(result) << result.standardError;
        EXPECT_NE(result.standardError.find(row.inError), std::string::npos) << row.row << ": " << result.standardError;
        if (row.status == 2) {
            EXPECT_NE(result.standardError, "") << row.row;
        }
    }
}

// Status 2 means the output is not to be used: none is written, not even a header.
TEST(BenchlogRun, BadInputWritesNothing)
{
    TestDirectory directory;
    const std::string good = directory.path + "/good.log";
    const std::string banner = directory.path + "/banner.txt";
    const std::string failed = directory.path + "/failed.json";
    writeWholeFile(good, sampleLogBlock());
    writeWholeFile(banner, "ORVANE Version 2.00.06 BETA\n");
    // Rows of several megabytes: more than the output held before it is written.
    const std::string many = directory.path + "/many.log";
    std::string manyBlocks;
    for (int block = 0; block < 2000; ++block)
        manyBlocks += sampleLogBlock();
    writeWholeFile(many, manyBlocks);
    const std::string failedRun = R"({"program": "orvane", "source": "orvane", "status": 1, "message": "no report",
                                      "build": "orvane", "repetition": 1, "figures": []})";
    // As benchlog run writes it when every run failed, its keys sorted.
    writeWholeFile(failed, R"({"builds": [], "format": "benchlog", "generator": "benchlog run", "runs": [)" +
                               failedRun + ", " + failedRun + R"(], "statistics": [], "version": 1})" + "\n");
    // Megabytes of runs, then a member that makes the document one benchlog does not read.
    std::string runs;
    for (int run = 0; run < 20000; ++run)
        runs += std::string(run == 0 ? "" : ", ") + R"({"program": "orvane", "source": "x.log", "block": )" +
                std::to_string(run + 1) + R"(, "line": 2, "figures": [{"figure": "total", "unit": "s", "printed": "0.48"}]})";
    const auto lateMember = [&](const std::string& name, const std::string& member) {
        const std::string path = directory.path + "/" + name;
        writeWholeFile(path, R"({"format": "benchlog", "version": 1, "runs": [)" + runs + "], " + member + "}\n");
        return path;
    };
    const std::string lateVersion = directory.path + "/late-version.json";
    writeWholeFile(lateVersion, R"({"format": "benchlog", "runs": [)" + runs + R"(], "version": 2})" "\n");
    const std::string lateFormat = lateMember("late-format.json", R"("format": "x")");
    const std::string lateRuns = lateMember("late-runs.json", R"("runs": 5)");
    struct NothingCase {
        const char* row;
        std::vector<std::string> arguments;
        std::string inError;
        std::string standardInput = "";  // the text given on standard input, through a pipe
    };
    const NothingCase cases[] = {
        {"csv of a missing file", {"csv", directory.path + "/none.log"}, "none.log: cannot open"},
        {"json of a missing file", {"json", directory.path + "/none.log"}, "none.log: cannot open"},
        {"csv of a good file and a missing one", {"csv", good, directory.path + "/none.log"}, "cannot open"},
        {"json of a good file and one without a block", {"json", good, banner}, "no orvane results block"},
        {"csv of a results file whose every run failed", {"csv", failed}, "failed.json: every run in it failed"},
        {"json of the same", {"json", failed}, "every run in it failed"},
        {"compare against it", {"compare", good, failed}, "every run in it failed"},
        {"csv of megabytes of rows, then a file without a block", {"csv", many, banner}, "no orvane results block"},
        {"json of megabytes of runs, then only failed runs", {"json", many, failed}, "every run in it failed"},
        {"csv of a document whose version, after its runs, is 2", {"csv", lateVersion}, "of a version this benchlog"},
        {"json of a document that says another format after its runs", {"json", lateFormat}, "not a benchlog document"},
        {"csv of a document whose second runs is no array", {"csv", lateRuns}, "without a \"runs\" array"},
        {"csv of a good file, then a document of a later version", {"csv", many, lateVersion}, "of a version"},
        {"the same through standard input", {"csv", "-"}, "-:1: a benchlog document of a version",
         readWholeFile(lateVersion)},
        {"json through standard input", {"json", "-"}, "-:1: not a benchlog document", readWholeFile(lateFormat)},
    };
    for (const NothingCase& row : cases) {
        const ProgramRun result = benchlog(row.arguments, row.standardInput);
        EXPECT_EQ(result.exitStatus, 2) << row.row << ": " << describeEnding(result) << result.standardError;
        EXPECT_EQ(result.standardOutput, "") << row.row;
        EXPECT_NE(result.standardError.find(row.inError), std::string::npos) << row.row << ": " << result.standardError;
    }
}

// Memory stays bounded whatever a document holds: under an address-space cap far below the
// input, benchlog ends with a message, not an abort. (Sanitizer builds reserve address space of
// their own, so the cap is left to the other builds.)
TEST(BenchlogRun, ADocumentIsReadInBoundedMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space cap does not suit AddressSanitizer";
#endif
    TestDirectory directory;
    const std::string run = R"({"program": "orvane", "source": "x.log", "block": 1, "line": 2, "figures": [)"
                            R"({"figure": "total", "unit": "s", "printed": "0.48"}]})";
    std::string document = R"({"format": "benchlog", "version": 1, "runs": [)" + run;
    while (document.size() < 80 * 1024 * 1024)
        document += ", " + run;
    document += "]}";
    const std::string big = directory.path + "/big.json";
    writeWholeFile(big, document);
    const std::string longString = directory.path + "/long.json";
    writeWholeFile(longString, R"({"format": "benchlog", "version": 1, "runs": [)" + run + R"(, {"source": ")" +
                                   std::string(80 * 1024 * 1024, 'x') + "\"}]}");
    // What `yes '{'` gives, as a file: the runner's pipe would not take it all.
    std::string braces;
    while (braces.size() < 80 * 1024 * 1024)
        braces += "{\n{\n{\n{\n{\n{\n{\n{\n";
    const std::string bracesPath = directory.path + "/braces";
    writeWholeFile(bracesPath, braces);
    // plot also keeps what a results file holds beside its runs: a member is held to a bound too.
    const std::string longMember = directory.path + "/member.json";
    writeWholeFile(longMember, R"({"format": "benchlog", "version": 1, "machine": {"host": ")" +
                                   std::string(80 * 1024 * 1024, 'x') + R"("}, "runs": [)" + run + "]}");
    // A run that holds megabytes of {} in a member no reader knows: each {} a value in memory
    // many times its three bytes, were it built.
    std::string junk = "{}";
    while (junk.size() < 3 * 1024 * 1024)
        junk += ",{}";
    const std::string junkPath = directory.path + "/junk.json";
    writeWholeFile(junkPath, R"({"format": "benchlog", "version": 1, "runs": [)" + run.substr(0, run.size() - 1) +
                                 R"(, "notes": [)" + junk + "]}]}");
    const std::string chart = directory.path + "/chart.svg";
    struct CapCase {
        const char* row;
        std::vector<std::string> arguments;
        std::string standardInput;  // a file given as standard input; none if empty
        int status;
        std::string inError;
    };
    const CapCase cases[] = {
        {"braces on standard input", {"csv", "-"}, bracesPath, 2, "-:1: not valid JSON"},
        {"a document of 80 MB on one line", {"json", big}, "", 0, ""},
        {"a run holding a string of 80 MB", {"csv", longString}, "", 1, "more than 4 MiB in one run"},
        {"plot: braces on standard input", {"plot", "-", "-o", chart}, bracesPath, 2, "-:1: not valid JSON"},
        {"plot: a run holding a string of 80 MB", {"plot", longString, "-o", chart}, "", 1,
         "more than 4 MiB in one run"},
        {"plot: a member of 80 MB beside the runs", {"plot", longMember, "-o", chart}, "", 2,
         "more than 4 MiB in one member"},
        {"megabytes of {} in a member of a run no reader knows", {"csv", junkPath}, "", 0, ""},
        {"plot of the same", {"plot", junkPath, "-o", chart}, "", 0, ""},
        // compare keeps every run of both sides: past the cap, a message and status 2, not an abort.
        {"compare of a document of 80 MB with itself", {"compare", big, big}, "", 2, "benchlog compare: out of memory"},
    };
    for (const CapCase& row : cases) {
        RunOptions options;
        options.arguments = row.arguments;
        const std::string input = row.standardInput.empty() ? "" : " <\"" + row.standardInput + "\"";
        options.wrapper = {"sh", "-c", "ulimit -v 65536 && exec \"$0\" \"$@\" >/dev/null" + input};
        const ProgramRun result = runProgram(benchlogPath(), options);
        EXPECT_EQ(result.exitStatus, row.status) << row.row << ": " << describeEnding(result) << result.standardError;
        EXPECT_NE(result.standardError.find(row.inError), std::string::npos) << row.row << ": " << result.standardError;
    }
}

// A name that is not UTF-8 reads as Latin-1 everywhere: the same text in csv, in json and in
// csv of that json, as run's results file records it, a build chosen with it matches, and the
// chart names the file as it was meant.
TEST(BenchlogRun, NamesThatAreNotUtf8ReadTheSameEverywhere)
{
    TestDirectory directory;
    const std::string log = directory.path + "/r\xe9sultats.log";
    std::string blocks;
    for (int copy = 0; copy < 5; ++copy)
        blocks += sampleLogBlock();
    writeWholeFile(log, blocks);
    const std::string asRead = directory.path + "/r\xc3\xa9sultats.log";

    const ProgramRun csv = benchlog({"csv", log});
    ASSERT_EQ(csv.exitStatus, 0) << csv.standardError;
    EXPECT_EQ(csv.standardOutput.substr(csv.standardOutput.find('\n') + 1, asRead.size()), asRead);
    const ProgramRun json = benchlog({"json", log});
    ASSERT_EQ(json.exitStatus, 0) << json.standardError;
    const nlohmann::json document = nlohmann::json::parse(json.standardOutput.substr(0, json.standardOutput.find('\n')) +
                                                          "]}", nullptr, false);
    ASSERT_TRUE(document.is_object()) << json.standardOutput.substr(0, 200);
    const std::string jsonPath = directory.path + "/runs.json";
    writeWholeFile(jsonPath, json.standardOutput);
    const ProgramRun again = benchlog({"csv", jsonPath});
    ASSERT_EQ(again.exitStatus, 0) << again.standardError;
    EXPECT_EQ(again.standardOutput, csv.standardOutput);

    // A results file records a Latin-1 build as U+00E9; --base-build given in Latin-1 matches it.
    std::string runs;
    for (int run = 1; run <= 5; ++run)
        runs += std::string(run == 1 ? "" : ", ") + R"({"program": "orvane", "source": "b", "build": "b\u00e9", "block": )" +
                std::to_string(run) + R"(, "line": 1, "figures": [{"figure": "total", "unit": "s", "printed": "0.48"}]})";
    const std::string results = directory.path + "/results.json";
    writeWholeFile(results, R"({"format": "benchlog", "version": 1, "runs": [)" + runs + "]}\n");
    const ProgramRun compared = benchlog({"compare", "--json", "--base-build", "b\xe9", "--new-build", "b\xe9", results, results});
    EXPECT_EQ(compared.exitStatus, 0) << compared.standardError;
    EXPECT_NE(compared.standardOutput.find("\"base_build\": \"b\xc3\xa9\""), std::string::npos) << compared.standardOutput;

    const std::string chart = directory.path + "/chart.svg";
    const ProgramRun plotted = benchlog({"plot", log, "-o", chart, "--title", "Caf\xe9"});
    ASSERT_EQ(plotted.exitStatus, 0) << plotted.standardError;
    const std::string svg = readWholeFile(chart);
    EXPECT_NE(svg.find("r\xc3\xa9sultats.log"), std::string::npos);
    EXPECT_NE(svg.find("Caf\xc3\xa9"), std::string::npos);
    EXPECT_EQ(svg.find("\xef\xbf\xbd"), std::string::npos) << "no replacement character";
}

// Every help, the suite's and each command's, fits the 100 columns the summaries keep to: the
// longest option descriptions once ran to 125.
TEST(BenchlogRun, HelpForEveryCommandAndTheSuiteVersion)
{
    const char* const commands[] = {"csv", "json", "compare", "run", "plot", "fleet"};
    const auto expectWithin100Columns = [](const std::string& text, const std::string& which) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 100u) << which << ": " << line;
    };
    for (const char* command : commands) {
        const ProgramRun help = benchlog({command, "--help"});
        EXPECT_EQ(help.exitStatus, 0) << command;
        EXPECT_NE(help.standardOutput.find(std::string("Usage: benchlog ") + command), std::string::npos)
            << help.standardOutput;
        expectWithin100Columns(help.standardOutput, command);
    }
    const ProgramRun help = benchlog({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    expectWithin100Columns(help.standardOutput, "benchlog");
    for (const char* command : commands)
        EXPECT_NE(help.standardOutput.find(command), std::string::npos) << command;
    const ProgramRun version = benchlog({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.standardOutput, "benchlog 1.0.0\n");
}

TEST(BenchlogRun, AFailedWriteIsAnError)
{
    TestDirectory directory;
    writeWholeFile(directory.path + "/good.log", sampleLogBlock());
    RunOptions options;
    options.arguments = {"csv", directory.path + "/good.log"};
    options.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
    const ProgramRun result = runProgram(benchlogPath(), options);
    EXPECT_EQ(result.exitStatus, 2) << describeEnding(result);
    EXPECT_EQ(result.standardError, "benchlog: cannot write the output: No space left on device\n");
}

TEST(BenchlogRun, CompareGatesOnSlowerFigures)
{
    TestDirectory directory;
    const std::string fast = directory.path + "/fast.log";
    const std::string slow = directory.path + "/slow.log";
    std::string fastLog, slowLog;
    // Ten runs a side: the exit status holds alpha over some thirty spans at once, which a rank
    // test of six runs (p 0.002 at best) cannot reach for any of them.
    for (int repetition = 0; repetition < 10; ++repetition) {
        fastLog += sampleLogBlock(100 + repetition % 6);
        slowLog += sampleLogBlock(130 + repetition % 6);
    }
    writeWholeFile(fast, fastLog);
    writeWholeFile(slow, slowLog);

    // The two logs were run as one session would be; as two files they are separate sessions,
    // whose assumed drift of 15 % hides +30 %.
    const ProgramRun slower = benchlog({"compare", "--one-session", fast, slow});
    EXPECT_EQ(slower.exitStatus, 1) << slower.standardError;
    EXPECT_NE(slower.standardOutput.find("slower"), std::string::npos) << slower.standardOutput;
    const ProgramRun faster = benchlog({"compare", "--one-session", slow, fast});
    EXPECT_EQ(faster.exitStatus, 0) << faster.standardError;
    EXPECT_NE(faster.standardOutput.find("faster"), std::string::npos);
    EXPECT_EQ(faster.standardOutput.find("slower"), std::string::npos);
    // A threshold above the change: nothing is called slower.
    EXPECT_EQ(benchlog({"compare", "--one-session", "--threshold", "50", fast, slow}).exitStatus, 0);
    EXPECT_EQ(benchlog({"compare", fast, slow}).exitStatus, 0);

    const ProgramRun json = benchlog({"compare", "--json", "--one-session", fast, slow});
    ASSERT_EQ(json.exitStatus, 1);
    const nlohmann::json document = nlohmann::json::parse(json.standardOutput);
    EXPECT_EQ(document["format"], "benchlog-compare");
    ASSERT_EQ(document["figures"].size(), 38u);
    // A single pass is a bound: slower by its limits, with no change estimated.
    const nlohmann::json& first = document["figures"][0];
    EXPECT_EQ(first["figure"], "seq_write");
    EXPECT_EQ(first["test"], "bounds");
    EXPECT_EQ(first["verdict"], "slower");
    EXPECT_EQ(first["base_runs"], 10);
    EXPECT_TRUE(first["change_percent"].is_null());
    EXPECT_GT(first["change_ci_low_percent"].get<double>(), 5.0);
    EXPECT_LT(first["change_ci_low_percent"].get<double>(), 30.0);
}

}  // namespace
