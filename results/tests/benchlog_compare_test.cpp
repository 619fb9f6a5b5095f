// The built benchlog compare and the command line of every command, end to end: each fault a
// user met, as a row of what was typed and what must and must not come back.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "results/tests/manual_page.h"
#include "results/tests/report_samples.h"
#include "testing/program_builds.h"
#include "testing/program_runner.h"
#include "testing/test_directory.h"

namespace {

std::string benchlogPath()
{
    return std::string(programDirectory) + "/benchlog";
}

ProgramRun benchlog(const std::vector<std::string>& arguments, const std::vector<std::string>& wrapper = {})
{
    RunOptions options;
    options.arguments = arguments;
    options.wrapper = wrapper;
    return runProgram(benchlogPath(), options);
}

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int time = 0; time < times; ++time)
        all += text;
    return all;
}

// A benchlog document of orvane runs of one figure each: (build, printed) per run.
std::string documentOf(const std::vector<std::pair<std::string, std::string>>& runs,
                       const std::string& figure = "size_rate", const std::string& unit = "KB/s")
{
    nlohmann::json list = nlohmann::json::array();
    long long block = 0;
    for (const auto& [build, printed] : runs) {
        nlohmann::json run = {{"program", "orvane"}, {"source", build.empty() ? "x.log" : build},
                              {"block", ++block},    {"line", 1},
                              {"drive", "D"},        {"file_mb", 2},
                              {"figures", {{{"figure", figure}, {"record_size", 512}, {"printed", printed}, {"unit", unit}}}}};
        if (!build.empty())
            run["build"] = build;
        list.push_back(run);
    }
    return nlohmann::json{{"format", "benchlog"}, {"version", 1}, {"runs", list}}.dump() + "\n";
}

std::vector<std::pair<std::string, std::string>> runsOf(const std::string& build, const std::string& printed, int times)
{
    return std::vector<std::pair<std::string, std::string>>(static_cast<std::size_t>(times), {build, printed});
}

std::string lineWith(const std::string& text, const std::string& part)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(part) != std::string::npos)
            return line;
    return "";
}

struct Fixtures {
    TestDirectory directory;
    std::string path(const std::string& name) const { return directory.path + "/" + name; }
    Fixtures()
    {
        writeWholeFile(path("good.log"), repeated(sampleLogBlock(), 6));
        writeWholeFile(path("twenty.log"), repeated(sampleLogBlock(200), 8));        // every pass 0.20 s
        writeWholeFile(path("twenty-one.log"), repeated(sampleLogBlock(210), 8));    // every pass 0.21 s
        // Passes of 200 and 201 ms in turn, and of 211 and 212: spans that vary from run to run,
        // as a span from a random phase does (runs that all read one tick are bounds).
        writeWholeFile(path("mixed-base.log"), repeated(sampleLogBlock(200) + sampleLogBlock(201), 4));
        writeWholeFile(path("mixed-new.log"), repeated(sampleLogBlock(211) + sampleLogBlock(212), 4));
        // Two earlier sessions of the same build, and a copy of BASE under another name.
        writeWholeFile(path("earlier-1.log"), repeated(sampleLogBlock(202) + sampleLogBlock(203), 4));
        writeWholeFile(path("earlier-2.log"), repeated(sampleLogBlock(199) + sampleLogBlock(200), 4));
        writeWholeFile(path("base-copy.log"), repeated(sampleLogBlock(200) + sampleLogBlock(201), 4));
        writeWholeFile(path("zero.log"), repeated(sampleLogBlock(0), 6));            // every pass 0.00 s
        writeWholeFile(path("veskar.txt"), repeated(sampleSystemOutput(), 6));
        writeWholeFile(path("veskar-slow.txt"), repeated(sampleSystemOutput(80), 6));
        writeWholeFile(path("veskar-zero.txt"), repeated(sampleSystemOutput(0), 6));  // every row 0.000 s
        writeWholeFile(path("veskar-four.txt"), repeated(sampleSystemOutput(80), 4));
        std::vector<std::pair<std::string, std::string>> huge = runsOf("", std::string("1").append(63, '0'), 5);
        writeWholeFile(path("huge.json"), documentOf(huge));
        std::vector<std::pair<std::string, std::string>> ends = runsOf("", std::string("-110").append(306, '0'), 3);
        ends.push_back({"", std::string("110").append(306, '0')});
        ends.push_back({"", std::string("110").append(306, '0')});
        writeWholeFile(path("ends.json"), documentOf(ends));
        std::vector<std::pair<std::string, std::string>> builds = runsOf("orvane", "1000", 5);
        const auto v3 = runsOf("orvane-v3", "2000", 5);
        builds.insert(builds.end(), v3.begin(), v3.end());
        writeWholeFile(path("builds.json"), documentOf(builds));
        // Two builds whose second name would forge a row of the table and colour the terminal.
        std::vector<std::pair<std::string, std::string>> forged = runsOf("orvane", "1000", 5);
        const auto forger = runsOf("orvane\nforged row\x1b[31m", "1000", 5);
        forged.insert(forged.end(), forger.begin(), forger.end());
        writeWholeFile(path("forged.json"), documentOf(forged));
        writeWholeFile(path("failed.json"),
                       "{\"format\": \"benchlog\", \"version\": 1, \"runs\": [{\"program\": \"orvane\", \"source\": "
                       "\"orvane\", \"block\": 1, \"line\": 1, \"figures\": [], \"status\": 1, \"message\": \"no "
                       "report\", \"build\": \"orvane\"}]}\n");
    }
};

TEST(BenchlogCompare, TheFaultsUsersMet)
{
    const Fixtures fixtures;
    const auto at = [&](const std::string& name) { return fixtures.path(name); };
    struct CompareCase {
        const char* row;
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> inOutput;     // each somewhere on standard output
        std::vector<std::string> notInOutput;  // none anywhere on it
        std::string inError;                   // on standard error
    };
    const CompareCase cases[] = {
        {"an unknown command is named", {"frobnicate"}, 2, {}, {}, "unknown command 'frobnicate'; the commands are csv"},
        {"an unknown option is named", {"--bogus"}, 2, {}, {}, "unknown option '--bogus'"},
        {"an unknown option of a command", {"csv", "--bogus", at("good.log")}, 2, {}, {}, "benchlog csv: unknown option '--bogus'"},
        {"no command", {}, 2, {}, {}, "a command is required: csv, json, compare, run, plot, fleet or history"},
        {"an alpha that is no number", {"compare", "--alpha", "abc", at("good.log"), at("good.log")}, 2, {}, {},
         "--alpha: 'abc' is not a number from 0 to 1"},
        {"an alpha of nan", {"compare", "--alpha", "nan", at("good.log"), at("good.log")}, 2, {}, {},
         "--alpha: 'nan' is not a number from 0 to 1"},
        {"a threshold of nan", {"compare", "--threshold", "nan", at("good.log"), at("good.log")}, 2, {}, {},
         "--threshold: 'nan' is not a number of 0 or more"},
        {"a threshold of inf", {"compare", "--threshold", "inf", at("good.log"), at("good.log")}, 2, {}, {},
         "--threshold: 'inf' is not a number of 0 or more"},
        {"a bound of CLI11's own said briefly", {"run", "--repeat", "0"}, 2, {}, {}, "--repeat: '0' is not"},
        // Numbers as a person writes them, and nothing that reads as another number.
        {"an alpha with a leading blank", {"compare", "--alpha", " 0.5", at("good.log"), at("good.log")}, 2, {}, {},
         "--alpha: ' 0.5' is not a number from 0 to 1"},
        {"an alpha with a trailing blank", {"compare", "--alpha", "0.5 ", at("good.log"), at("good.log")}, 2, {}, {},
         "--alpha: '0.5 ' is not a number from 0 to 1"},
        {"a hexadecimal alpha", {"compare", "--alpha", "0x1p-3", at("good.log"), at("good.log")}, 2, {}, {},
         "--alpha: '0x1p-3' is not a number from 0 to 1"},
        {"a hexadecimal threshold", {"compare", "--threshold", "0x10", at("good.log"), at("good.log")}, 2, {}, {},
         "--threshold: '0x10' is not a number of 0 or more"},
        {"an alpha that underflows to 0", {"compare", "--alpha", "1e-400", at("good.log"), at("good.log")}, 2, {}, {},
         "--alpha: '1e-400' is too close to 0"},
        {"an alpha that underflows to a subnormal", {"compare", "--alpha", "1e-310", at("good.log"), at("good.log")}, 2,
         {}, {}, "--alpha: '1e-310' is too close to 0"},
        {"an alpha with an exponent", {"compare", "--alpha", "5e-2", at("good.log"), at("good.log")}, 0, {"same"}, {}, ""},
        {"a repeat after a line end", {"run", "--repeat", "\n3"}, 2, {}, {}, "--repeat: '\\x0a3' is not a whole number"},
        // A word or a name with control bytes in it is shown escaped, never raw.
        {"an unknown command with an ESC", {"fr\x1b[2Jx"}, 2, {}, {}, "unknown command 'fr\\x1b[2Jx'"},
        {"an alpha with an ESC", {"compare", "--alpha", "\x1b[31m", at("good.log"), at("good.log")}, 2, {}, {},
         "--alpha: '\\x1b[31m' is not a number from 0 to 1"},
        {"an extra argument with a line end", {"compare", at("good.log"), at("good.log"), "x\ny"}, 2, {}, {},
         "unexpected argument 'x\\x0ay'"},
        {"builds named with control bytes", {"compare", "--base-build", "x", at("forged.json"), at("forged.json")}, 2, {},
         {}, "its builds: orvane, orvane\\x0aforged row\\x1b[31m"},
        {"a build name cannot forge a row", {"compare", at("forged.json"), at("forged.json")}, 0,
         {"orvane\\x0aforged row\\x1b[31m 2 MB"}, {"\nforged", "\x1b"}, ""},
        // Runs that all read one tick are bounds, a tick either way: 800 against 840 ms is at least
        // 4.7 % longer, so slower at a threshold of 4 % in one session; a single pass printed 0.20
        // against 0.21 may be the same span (205 ms either way).
        {"0.20 to 0.21, all one tick: bounds", {"compare", "--one-session", "--threshold", "4", at("twenty.log"),
         at("twenty-one.log")}, 1,
         {"  seq_write 512 s        8/8  bound  bound", "  size_total 512 s       8/8  bound  bound          +4.7..+5.3  slower"},
         {}, ""},
        {"between separate sessions a drift of 15 % is assumed: +5 % is no verdict",
         {"compare", at("twenty.log"), at("twenty-one.log")}, 0, {"drift between sessions assumed: 15 %"}, {"slower"}, ""},
        // The two earlier sessions and BASE agree within 1 %, so against them as a sample of
        // sessions NEW's +5.3 % is a change of the weighted total, where each figure's learnt
        // drift (taken at its upper limit) leaves it a same.
        {"a history that is BASE or NEW, or twice the same, is not learnt from",
         {"compare", at("mixed-base.log"), at("mixed-new.log"), "--history", at("mixed-base.log"), at("base-copy.log"),
          at("mixed-new.log"), at("earlier-1.log"), at("earlier-1.log"), at("earlier-2.log")}, 1,
         {"is the same file as BASE: not used", "base-copy.log is the same content as BASE: not used",
          "is the same file as NEW: not used", "earlier-1.log is the same file as history", ": counted once",
          "learnt from 2 sessions", "  total s                8/8   4.8120   5.0760  +5.3 %   -55..+147  same (< 147 %)",
          "  weighted_total s       8/8   4.8120   5.0760  +5.3 %   +0.6..+10  slower"}, {}, ""},
        {"a history of another program is not used",
         {"compare", at("mixed-base.log"), at("mixed-new.log"), "--history", at("veskar.txt")}, 0,
         {"veskar.txt ran veskar, not BASE's orvane: not used", "assumed: 15 %"}, {}, ""},
        {"one history session cannot teach a drift: assumed, and said",
         {"compare", at("mixed-base.log"), at("mixed-new.log"), "--history", at("earlier-1.log")}, 0,
         {"is the only session used:", "a drift is learnt from two", "assumed: 15 %"}, {}, ""},
        {"one session takes no history", {"compare", "--one-session", at("mixed-base.log"), at("mixed-new.log"),
         "--history", at("earlier-1.log")}, 2, {}, {}, "--history is for separate sessions"},
        {"below clock resolution shows no change", {"compare", at("zero.log"), at("good.log")}, 0,
         {"below clock resolution"}, {"%"}, ""},
        {"a median of 1e63 is shown whole", {"compare", at("huge.json"), at("huge.json")}, 0, {"1e+63"}, {}, ""},
        {"the median of -1.1e308 x3 and 1.1e308 x2", {"compare", at("ends.json"), at("ends.json")}, 0,
         {"-1.1e+308"}, {"nan"}, ""},
        {"two builds of one file compared with itself: never pooled", {"compare", at("builds.json"), at("builds.json")},
         0, {"orvane 2 MB", "orvane-v3 2 MB"}, {"1500", "only in"}, ""},
        {"two builds of one file, one against the other", {"compare", "--base-build", "orvane", "--new-build", "orvane-v3",
         at("builds.json"), at("builds.json")}, 0, {"base: orvane; new: orvane-v3\n", "+100.0 %", "faster"}, {"only in"}, ""},
        {"a build the file does not hold", {"compare", "--base-build", "orvane-v2", at("builds.json"), at("builds.json")},
         2, {}, {}, "holds no run of the build 'orvane-v2'; its builds: orvane, orvane-v3"},
        {"a results file whose every run failed", {"compare", at("failed.json"), at("good.log")}, 2, {}, {}, "failed.json"},
        {"one build against two: nothing in common, and how to choose",
         {"compare", "--new-build", "orvane-v3", at("builds.json"), at("builds.json")}, 2, {}, {},
         "BASE holds the builds orvane, orvane-v3; choose one with --base-build"},
        {"no figure in common is no pass", {"compare", at("good.log"), at("veskar.txt")}, 2, {}, {},
         "BASE and NEW have no figure in common (38 only in BASE, 21 only in NEW)"},
        {"standard input on both sides", {"compare", "-", "-"}, 2, {}, {}, "BASE and NEW cannot both be standard input"},
        // Every run reads one tick: each row a bound, a tick either way. +60 % is slower within one
        // session, and within what a drift of 15 % a session allows between two.
        {"veskar slower", {"compare", "--one-session", at("veskar.txt"), at("veskar-slow.txt")}, 1,
         {"  random_copy_array B/s    6/6     bound     bound            -40..-35  slower"}, {}, ""},
        {"veskar slower by 60 % across sessions: within the drift", {"compare", at("veskar.txt"), at("veskar-slow.txt")},
         0, {"  random_copy_array B/s    6/6     bound     bound", "no verdict across sessions"}, {"slower"}, ""},
        {"veskar rows of 0 ticks: no rate, no change, within 100 columns", {"compare", at("veskar-zero.txt"),
         at("veskar.txt")}, 0, {"  random_copy_array B/s    6/6     bound     bound                      below clock resolution"}, {"inf", "nan", "%  below"}, ""},
        {"four runs of veskar: no verdict", {"compare", at("veskar.txt"), at("veskar-four.txt")}, 0,
         {"  random_copy_array B/s    6/4     bound     bound                      too few runs"}, {"slower"}, ""},
    };
    for (const CompareCase& row : cases) {
        const ProgramRun result = benchlog(row.arguments);
        EXPECT_EQ(result.exitStatus, row.status) << row.row << ": " << describeEnding(result) << result.standardError;
        for (const std::string& part : row.inOutput)
            EXPECT_NE(result.standardOutput.find(part), std::string::npos) << row.row << ": " << part << " in\n"
                                                                           << result.standardOutput;
        for (const std::string& part : row.notInOutput)
            EXPECT_EQ(result.standardOutput.find(part), std::string::npos) << row.row << ": " << part << " in\n"
                                                                           << result.standardOutput;
        EXPECT_NE(result.standardError.find(row.inError), std::string::npos) << row.row << ": " << result.standardError;
        // A message is a line or two, not a 309-digit bound.
        EXPECT_LT(result.standardError.size(), 300u) << row.row << ": " << result.standardError;
        if (row.status == 2) {
            EXPECT_EQ(result.standardOutput, "") << row.row;
        }
        std::istringstream lines(result.standardOutput);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 100u) << row.row << ": " << line;
    }
}

TEST(BenchlogCompare, TheWideTableHasAColumnPerField)
{
    const Fixtures fixtures;
    const ProgramRun wide = benchlog({"compare", "--wide", "--one-session", "--threshold", "4",
                                      fixtures.path("twenty.log"), fixtures.path("twenty-one.log")});
    EXPECT_EQ(wide.exitStatus, 1) << wide.standardError;
    EXPECT_EQ(wide.standardOutput.rfind("program  build  file_mb  figure", 0), 0u) << wide.standardOutput;
    // A bound's limits, as run shows them, in place of an estimate; the change's limits only.
    const std::string seqWrite = lineWith(wide.standardOutput, "seq_write           512");
    EXPECT_NE(seqWrite.find("0.20        0.21  bound"), std::string::npos) << wide.standardOutput;
    EXPECT_NE(seqWrite.find("0.1946..0.2054  0.2046..0.2154"), std::string::npos) << wide.standardOutput;
    EXPECT_NE(seqWrite.find("bounds"), std::string::npos) << wide.standardOutput;
    const std::string total = lineWith(wide.standardOutput, "size_total          512");
    EXPECT_NE(total.find("slower"), std::string::npos) << total;
}

TEST(BenchlogCompare, JsonWritesSizesAsNumbersAndNoChangeBelowResolution)
{
    const Fixtures fixtures;
    const ProgramRun json = benchlog({"compare", "--json", fixtures.path("zero.log"), fixtures.path("good.log")});
    ASSERT_EQ(json.exitStatus, 0) << json.standardError;
    const nlohmann::json document = nlohmann::json::parse(json.standardOutput);
    ASSERT_EQ(document["figures"].size(), 38u);
    for (const nlohmann::json& figure : document["figures"]) {
        EXPECT_TRUE(figure["file_mb"].is_number_unsigned()) << figure;
        EXPECT_TRUE(figure["record_size"].is_null() || figure["record_size"].is_number_unsigned()) << figure;
        EXPECT_TRUE(figure["build"].is_null()) << figure;
        if (figure["verdict"] == "below clock resolution") {
            EXPECT_TRUE(figure["change_percent"].is_null()) << figure;
        }
    }
    EXPECT_EQ(document["figures"][0]["file_mb"], 2);
    EXPECT_EQ(document["figures"][0]["record_size"], 512);
}

const nlohmann::json* figureOf(const nlohmann::json& document, const std::string& name, int recordSize,
                               const std::string& unit)
{
    for (const nlohmann::json& figure : document["figures"])
        if (figure["figure"] == name && figure["record_size"] == recordSize && figure["unit"] == unit)
            return &figure;
    return nullptr;
}

TEST(BenchlogCompare, JsonCarriesEachSidesEstimateAndTheChangesInterval)
{
    const Fixtures fixtures;
    const ProgramRun json =
        benchlog({"compare", "--json", "--one-session", "--alpha", "0.01", fixtures.path("mixed-base.log"),
                  fixtures.path("mixed-new.log")});
    ASSERT_EQ(json.exitStatus, 1) << json.standardError;
    const nlohmann::json document = nlohmann::json::parse(json.standardOutput);
    EXPECT_DOUBLE_EQ(document["interval_percent"].get<double>(), 99.0);

    // The 512-byte column's four passes, 800 and 804 ms against 844 and 848: by their ticks.
    const nlohmann::json* total = figureOf(document, "size_total", 512, "s");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ((*total)["estimator"], "mean_ticks");
    EXPECT_EQ((*total)["test"], "difference_of_means");
    EXPECT_DOUBLE_EQ((*total)["base_estimate"].get<double>(), 0.802);
    EXPECT_DOUBLE_EQ((*total)["new_ticks_per_run"].get<double>(), 846);
    EXPECT_LE((*total)["base_ci_low"].get<double>(), 0.802);
    EXPECT_GE((*total)["base_ci_high"].get<double>(), 0.802);
    const double change = 44.0 / 802 * 100;
    EXPECT_NEAR((*total)["change_percent"].get<double>(), change, 1e-9);
    EXPECT_LT((*total)["change_ci_low_percent"].get<double>(), change);
    EXPECT_GT((*total)["change_ci_high_percent"].get<double>(), change);
    EXPECT_EQ((*total)["verdict"], "slower");

    // One pass, printed 0.20 and 0.21: a bound per side, judged by the bounds, with the change's
    // limits and no change. (Passes of 200 and 201 ms print 0.20 alike.)
    const nlohmann::json* pass = figureOf(document, "seq_write", 512, "s");
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ((*pass)["estimator"], "bound");
    EXPECT_EQ((*pass)["base_estimator"], "bound");
    EXPECT_EQ((*pass)["test"], "bounds");
    EXPECT_TRUE((*pass)["change_percent"].is_null());
    EXPECT_TRUE((*pass)["change_ci_low_percent"].is_number());
    // A bound has limits, never an estimate.
    EXPECT_TRUE((*pass)["base_estimate"].is_null()) << *pass;
    EXPECT_TRUE((*pass)["new_estimate"].is_null()) << *pass;
    EXPECT_LE((*pass)["new_ci_low"].get<double>(), 0.21);
    EXPECT_GE((*pass)["new_ci_high"].get<double>(), 0.21);
}

// Two files are two sessions unless said otherwise; the JSON says which, and what each interval
// holds of the drift between them: learnt from history, or assumed. Between separate sessions
// every figure with a span is tested with the drift: none has "drift": null.
TEST(BenchlogCompare, SeparateSessionsHoldTheirDrift)
{
    const Fixtures fixtures;
    struct SessionCase {
        const char* row;
        std::vector<std::string> options;
        bool separate;
        const char* drift;  // of a figure compared by its ticks; "" for null
        const char* family;
    };
    const SessionCase cases[] = {
        {"two files", {}, true, "assumed", "common_drift"},
        {"declared one session", {"--one-session"}, false, "", "holm"},
        {"with a history of two sessions", {"--history", fixtures.path("earlier-1.log"), fixtures.path("earlier-2.log")},
         true, "history", "common_drift"},
        {"with a history that is BASE and NEW: not learnt from",
         {"--history", fixtures.path("mixed-base.log"), fixtures.path("mixed-new.log")}, true, "assumed", "common_drift"},
    };
    for (const SessionCase& row : cases) {
        std::vector<std::string> arguments = {"compare", "--json"};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        arguments.push_back(fixtures.path("mixed-base.log"));
        arguments.push_back(fixtures.path("mixed-new.log"));
        const ProgramRun json = benchlog(arguments);
        ASSERT_LE(json.exitStatus, 1) << row.row << "\n" << json.standardError;
        const nlohmann::json document = nlohmann::json::parse(json.standardOutput);
        EXPECT_EQ(document["separate_sessions"], row.separate) << row.row;
        EXPECT_EQ(document["family_error"], row.family) << row.row;
        for (const nlohmann::json& figure : document["figures"])
            if (row.separate && figure["test"].is_string()) {
                EXPECT_TRUE(figure["drift"].is_string()) << row.row << figure;
                EXPECT_TRUE(figure["drift_percent"].is_number()) << row.row << figure;
            }
        EXPECT_GT(document["family_size"].get<int>(), 0) << row.row;
        const nlohmann::json* total = nullptr;
        for (const nlohmann::json& figure : document["figures"])
            if (figure["figure"] == "total" && figure["unit"] == "s")
                total = &figure;
        ASSERT_NE(total, nullptr) << row.row;
        EXPECT_EQ((*total)["drift"], *row.drift ? nlohmann::json(row.drift) : nlohmann::json(nullptr)) << row.row;
        EXPECT_TRUE((*total)["judged_alpha"].is_number()) << row.row;
    }
    // One results file compared build against build is one session.
    const ProgramRun builds = benchlog({"compare", "--json", "--base-build", "orvane", "--new-build", "orvane-v3",
                                        fixtures.path("builds.json"), fixtures.path("builds.json")});
    ASSERT_LE(builds.exitStatus, 1) << builds.standardError;
    EXPECT_EQ(nlohmann::json::parse(builds.standardOutput)["separate_sessions"], false);
    // However the one file is spelt: through "./", a folder and back, or a symbolic link.
    TestDirectory links;
    const std::string link = links.path + "/builds-link.json";
    ASSERT_EQ(::symlink(fixtures.path("builds.json").c_str(), link.c_str()), 0);
    const std::string folder = fixtures.path("builds.json");
    const std::string roundabout = folder.substr(0, folder.rfind('/')) + "/./builds.json";
    for (const std::string& spelling : {roundabout, link}) {
        const ProgramRun spelt = benchlog({"compare", "--json", "--base-build", "orvane", "--new-build", "orvane-v3",
                                           fixtures.path("builds.json"), spelling});
        ASSERT_LE(spelt.exitStatus, 1) << spelling << "\n" << spelt.standardError;
        EXPECT_EQ(nlohmann::json::parse(spelt.standardOutput)["separate_sessions"], false) << spelling;
    }
}

// Two interleaved series of one build, `orvane d 1 0` twenty times each in one drive folder:
// nothing changed, so compare may call a figure faster or slower only as often as alpha allows.
// Of the 38 figures, the 24 single passes of a 1 MB file print 0.00 nearly always and are below
// resolution; the other 14 are 7 spans, each as seconds and as a rate, tested by the difference
// of their mean ticks. At alpha 5 % three or more of 7 unchanged spans come out changed by chance
// in 4 of 1000 pairs of series, four or more in 2 of 10000: so at most 6 of the 38 figures may
// carry a verdict, which only a test that is wrong far more often than alpha exceeds.
TEST(BenchlogCompare, TwoSeriesOfOneBuildAreTheSame)
{
    TestDirectory drives;
    std::filesystem::create_directory(drives.path + "/d");
    RunOptions options;
    options.arguments = {"d", "1", "0"};
    options.environment = {{"ORVANE_DRIVES", drives.path}};
    std::string series[2];
    for (int run = 0; run < 40; ++run) {
        const ProgramRun orvane = runProgram(std::string(programDirectory) + "/orvane", options);
        ASSERT_EQ(orvane.exitStatus, 0) << orvane.standardError;
        series[run % 2] += orvane.standardOutput;
    }
    writeWholeFile(drives.path + "/a.txt", series[0]);
    writeWholeFile(drives.path + "/b.txt", series[1]);
    const ProgramRun json = benchlog({"compare", "--json", drives.path + "/a.txt", drives.path + "/b.txt"});
    ASSERT_NE(json.exitStatus, 2) << json.standardError;
    const nlohmann::json document = nlohmann::json::parse(json.standardOutput);
    // Two files are two sessions: the report's 38 figures, and the record sizes' weighted total
    // where two or more of them were counted in every run of both.
    int verdicts = 0;
    int byTicks = 0;
    int weighted = 0;
    for (const nlohmann::json& figure : document["figures"]) {
        const bool called = figure["verdict"] == "faster" || figure["verdict"] == "slower";
        verdicts += called;
        if (figure["figure"] == "weighted_total") {
            ++weighted;
            EXPECT_EQ(figure["test"], "difference_of_means");
            EXPECT_EQ(figure["drift"], "assumed");
            continue;
        }
        byTicks += figure["test"] == "difference_of_means";
        if (called)
            std::printf("A/A verdict: %s\n", figure.dump().c_str());
    }
    ASSERT_EQ(document["figures"].size(), 38u + weighted);
    std::printf("A/A of orvane d 1 0, 20 runs against 20: %d of %d figures called changed, %d by their ticks\n",
                verdicts, 38 + weighted, byTicks);
    EXPECT_LE(verdicts, 6);
    // Every record size's total and the run's, seconds and rate, are compared by their ticks,
    // but for a span that read one tick count in every run of a side: a random phase would have
    // spread them, so it is only bounded. Which spans did is read off the reports as printed:
    // their ticks come from the rates, which the seconds' two decimals cannot tell apart.
    std::map<std::string, std::set<std::string>> printedRates[2];
    for (int side = 0; side < 2; ++side) {
        const ProgramRun csv = benchlog({"csv", drives.path + (side == 0 ? "/a.txt" : "/b.txt")});
        ASSERT_EQ(csv.exitStatus, 0) << csv.standardError;
        std::istringstream rows(csv.standardOutput);
        for (std::string row; std::getline(rows, row);) {
            std::vector<std::string> fields;
            std::istringstream columns(row);
            for (std::string field; std::getline(columns, field, ',');)
                fields.push_back(field);
            if (fields.size() == 11 && (fields[7] == "size_rate" || fields[7] == "total_rate"))
                printedRates[side][fields[7] + fields[8]].insert(fields[9]);
        }
    }
    ASSERT_EQ(printedRates[0].size(), 7u);
    int counted = 0;
    for (const auto& [span, values] : printedRates[0])
        counted += values.size() > 1 && printedRates[1][span].size() > 1 ? 2 : 0;
    EXPECT_EQ(byTicks, counted);
    EXPECT_GE(counted, 2) << "the run's total spans many ticks and is counted";
    int sizesCounted = 0;
    for (const auto& [span, values] : printedRates[0])
        sizesCounted += span.rfind("size_rate", 0) == 0 && values.size() > 1 && printedRates[1][span].size() > 1;
    EXPECT_EQ(weighted, sizesCounted >= 2 ? 1 : 0);
}

TEST(BenchlogCompare, HelpAndVersionThatCannotBeWrittenFail)
{
    const Fixtures fixtures;
    const std::vector<std::string> toFull = {"sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
    struct FullCase {
        const char* row;
        std::vector<std::string> arguments;
        std::string inError;
    };
    const FullCase cases[] = {
        {"help", {"--help"}, "benchlog: cannot write the help: No space left on device"},
        {"a command's help", {"compare", "--help"}, "benchlog: cannot write the help"},
        {"version", {"--version"}, "benchlog: cannot write the version: No space left on device"},
        {"a comparison", {"compare", fixtures.path("good.log"), fixtures.path("good.log")}, "cannot write"},
    };
    for (const FullCase& row : cases) {
        const ProgramRun result = benchlog(row.arguments, toFull);
        EXPECT_EQ(result.exitStatus, 2) << row.row << ": " << describeEnding(result);
        EXPECT_NE(result.standardError.find(row.inError), std::string::npos) << row.row << ": " << result.standardError;
    }
}

}  // namespace

namespace {

// Every option a command's --help lists is in the manual page, and its NAME line names every
// command: the page once left out run, plot, --title and --output.
TEST(BenchlogManualPage, NamesEveryCommandAndOption)
{
    const std::string page = readWholeFile(BENCHLOG_MANUAL_PAGE);
    const std::string nameSection = manualSection(page, ".SH NAME\n", ".SH SYNOPSIS");
    const std::string optionsSection = manualSection(page, ".SH OPTIONS\n", ".SH EXIT STATUS");
    const char* const commands[] = {"csv", "json", "compare", "run", "plot", "fleet"};
    for (const char* command : commands) {
        const ProgramRun help = benchlog({command, "--help"});
        ASSERT_EQ(help.exitStatus, 0) << command;
        for (const std::string& option : helpOptionsAsInPage(help.standardOutput))
            EXPECT_NE(optionsSection.find(option), std::string::npos) << command << " " << option;
    }
    for (const char* word : {"compare", "run", "chart"})
        EXPECT_NE(nameSection.find(word), std::string::npos) << word << " in " << nameSection;
    // Every status the commands end with, and status 0 for every command.
    const std::size_t statusStart = page.find(".SH EXIT STATUS\n");
    const std::string statusSection = page.substr(statusStart, page.find(".SH EXAMPLES") - statusStart);
    for (const char* status : {".B 0\n", ".B 1\n", ".B 2\n", ".B 130\n", ".B 143\n"})
        EXPECT_NE(statusSection.find(status), std::string::npos) << status;
    const std::string statusZero = statusSection.substr(0, statusSection.find(".B 1\n"));
    for (const char* command : commands)
        EXPECT_NE(statusZero.find(command), std::string::npos) << "status 0 of " << command;
}

}  // namespace
