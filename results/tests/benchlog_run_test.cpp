// benchlog run end to end: the real benchlog starting the real programs found beside it, in a
// temporary drive folder with small files, through pipes, on a pseudo-terminal, with a failing
// drive, bad options and a Ctrl-C in the middle of a run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <filesystem>
#include <limits>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/program_search.h"
#include "results/analysis/estimators.h"
#include "results/report/input_files.h"
#include "testing/chart_screenshot.h"
#include "testing/png_image.h"
#include "testing/program_builds.h"
#include "testing/program_runner.h"
#include "testing/pty_runner.h"
#include "testing/test_directory.h"
#include "testing/xml_document.h"
#include "testing/exec_words.h"

namespace {

using nlohmann::json;

// Path of the benchlog under test in the build's program directory. Tests that need a different
// orvane or folder beside it start a copy instead, as RunFault::fakeOrvane and the test with
// Latin-1 names do.
std::string benchlogPath()
{
    return std::string(programDirectory) + "/benchlog";
}

// The folders of one test run. directory must stay the first member: drive and results are
// initialised from directory.path, and members are initialised in the order they are declared.
struct DriveFolder {
    TestDirectory directory;
    std::string drive = directory.path + "/d";
    std::string results = directory.path + "/results.json";

    // The drive folder has to exist before benchlog starts, or orvane cannot open its test file.
    // The failed-run test and the file size limit row remove it again to get exactly that failure.
    DriveFolder() { std::filesystem::create_directory(drive); }

    // ORVANE_DRIVES names the parent of the drive folders, not the drive itself: with the parent
    // /tmp/x, drive d is /tmp/x/d/. Passing drive here would make the program look for a folder d
    // inside d.
    std::vector<std::pair<std::string, std::string>> environment() const { return {{"ORVANE_DRIVES", directory.path}}; }
};

// The arguments are benchlog's whole command line after its name, subcommand included. Passing the
// drive variable on each call keeps the run inside the test's folder instead of on a drive set in
// the caller's environment.
ProgramRun runBenchlog(const DriveFolder& folder, std::vector<std::string> arguments)
{
    RunOptions options;
    options.arguments = std::move(arguments);
    options.environment = folder.environment();
    return runProgram(benchlogPath(), options);
}

// The last argument turns parse exceptions off: a missing brace or an empty file gives a discarded
// value, for which is_object() is false. Callers assert is_object() first where they want the
// failure reported with its context rather than as an abort on a missing key.
json resultsOf(const std::string& path)
{
    return json::parse(readWholeFile(path), nullptr, false);
}

// Finds one summary entry by all four keys. The unit is needed because a figure such as null_loop
// is recorded both in s and in op/s. A recordSize of 0 asks for an entry whose record_size is
// null, so 0 with "null_loop" matches while an entry for 512 bytes does not. The pointer returned
// points into document, which must outlive it.
const json* statisticOf(const json& document, const std::string& build, const std::string& figure, int recordSize,
                        const std::string& unit)
{
    for (const json& entry : document["statistics"])
        if (entry["build"] == build && entry["figure"] == figure && entry["unit"] == unit &&
            (recordSize == 0 ? entry["record_size"].is_null() : entry["record_size"] == recordSize))
            return &entry;
    // Callers assert on this null before they dereference the result, so a figure that is absent
    // fails its check rather than crashing the test program.
    return nullptr;
}

// The checks of one run of both programs, each run twice: veskar alone takes more than three
// seconds a run, so one run serves every check, and the chart of it is looked at as well.
void RunsEachProgramTheGivenTimesInterleaved([[maybe_unused]] const DriveFolder* folder, [[maybe_unused]] const ProgramRun* run)
{
    // ASSERT_EQ returns from this function alone, so a failure here does not keep the other checks
    // of the same run from being carried out. The checks return void because the ASSERT macros
    // require it.
    ASSERT_EQ(run->exitStatus, 0) << describeEnding(*run);
    // Through a pipe: one plain line per finished run, in the interleaved order, no bar.
    EXPECT_TRUE(std::regex_search(run->standardError,
                                  std::regex("^benchlog run: 1/4 orvane finished in [0-9.]+ s\n"
                                             "benchlog run: 2/4 veskar finished in [0-9.]+ s\n"
                                             "benchlog run: 3/4 veskar finished in [0-9.]+ s\n"
                                             "benchlog run: 4/4 orvane finished in [0-9.]+ s\n$")))
        << run->standardError;
    // A carriage return is how the progress bar redraws its line on a terminal; one in piped
    // output would mean that the bar was chosen for a pipe.
    EXPECT_EQ(run->standardError.find('\r'), std::string::npos);
}

void LeavesTheDriveAsItWas([[maybe_unused]] const DriveFolder* folder, [[maybe_unused]] const ProgramRun* run)
{
    // The test wrote this text into the log before the run started. Comparing the whole content
    // catches both an overwritten log and one with a report appended to it.
    EXPECT_EQ(readWholeFile(folder->drive + "/ORVANE.LOG"), "the user's own log\n") << "console mode only";
    EXPECT_FALSE(std::filesystem::exists(folder->drive + "/ORVANE.$$$"));
}

void RecordsEveryRunWithItsEndingAndResourceUsage([[maybe_unused]] const DriveFolder* folder, [[maybe_unused]] const ProgramRun* run)
{
    const json document = resultsOf(folder->results);
    ASSERT_TRUE(document.is_object());
    EXPECT_EQ(document["format"], "benchlog");
    // This has to be an assertion that stops the check, because the loop below indexes runs 0 to
    // 3.
    ASSERT_EQ(document["runs"].size(), 4u);
    // The second round runs in reverse order: orvane, veskar, then veskar, orvane. A drift of the
    // machine during the session therefore falls on both programs more evenly than if one always
    // went first.
    const char* order[] = {"orvane", "veskar", "veskar", "orvane"};
    for (std::size_t i = 0; i < 4; ++i) {
        const json& entry = document["runs"][i];
        EXPECT_EQ(entry["build"], order[i]);
        EXPECT_EQ(entry["status"], 0);
        EXPECT_EQ(entry["exit_status"], 0);
        EXPECT_TRUE(entry["block_inputs"].is_number_integer());
        EXPECT_TRUE(entry["block_outputs"].is_number_integer());
        // Runs 1 and 2 are veskar's with 21 figures, runs 0 and 3 orvane's with 38. The csv check
        // counts its rows from the same two numbers, so a new figure in either program changes
        // both places.
        EXPECT_EQ(entry["figures"].size(), i == 1 || i == 2 ? 21u : 38u);
    }
    EXPECT_EQ(document["runs"][0]["file_mb"], 1);
    // The letter is recorded in upper case although the folder on disk is named d.
    EXPECT_EQ(document["runs"][0]["drive"], "D");
}

void RecordsTheMachineAndHowEachBuildWasMade([[maybe_unused]] const DriveFolder* folder, [[maybe_unused]] const ProgramRun* run)
{
    const json document = resultsOf(folder->results);
    const json& machine = document["machine"];
    EXPECT_FALSE(machine["host"].get<std::string>().empty());
    EXPECT_EQ(machine["operating_system"], "Linux");
    EXPECT_GT(machine["logical_processors"].get<int>(), 0);
    EXPECT_GT(machine["memory_bytes"].get<long long>(), 0);
    EXPECT_FALSE(machine["caches"].empty());
    // rfind with position 0 is a prefix test. The recorded directory is the drive folder with a
    // slash after it, so an equality test would fail.
    EXPECT_EQ(machine["drive"]["directory"].get<std::string>().rfind(folder->drive, 0), 0u);
    EXPECT_FALSE(machine["drive"]["file_system"].get<std::string>().empty());
    EXPECT_GT(machine["drive"]["free_bytes"].get<long long>(), 0);
    // What these two hold depends on the file system under the temporary folder, so the types
    // alone are checked here. The test on the loop mount checks the values on a mount whose
    // options it sets itself.
    EXPECT_TRUE(machine["drive"]["mount_options"].is_string()) << machine["drive"];
    EXPECT_TRUE(machine["drive"]["synchronous_writes"].is_boolean()) << machine["drive"];
    ASSERT_EQ(document["builds"].size(), 2u);
    EXPECT_EQ(document["builds"][0]["build"], "orvane");
    EXPECT_EQ(document["builds"][0]["path"], std::string(programDirectory) + "/orvane");
    EXPECT_TRUE(document["builds"][0]["flags"].is_string());
    for (const json& build : document["builds"])
        EXPECT_NE(build["flags"].get<std::string>().find("-fno-builtin-printf -fno-builtin-fprintf"), std::string::npos)
            << "the project's own code-generation options: " << build["flags"];
    // An empty object, not null, stands for a build without flags of its own for single source
    // files. The veskar build beside it has such flags for one file.
    EXPECT_EQ(document["builds"][0]["source_flags"], json::object());
    EXPECT_EQ(document["builds"][1]["source_flags"]["system/memory_tests.cpp"], "-fno-builtin-memset -fno-builtin-strcpy")
        << document["builds"][1];
    EXPECT_FALSE(document["suite_version"].get<std::string>().empty());
}

void KeepsItsKeysInTheOrderWritten([[maybe_unused]] const DriveFolder* folder, [[maybe_unused]] const ProgramRun* run)
{
    // ordered_json keeps the keys in the order of the text. The plain json type used elsewhere in
    // these tests sorts them by name, so it could not show a changed order.
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(readWholeFile(folder->results));
    std::vector<std::string> keys;
    for (const auto& [key, value] : document.items())
        keys.push_back(key);
    // The order is part of what this test fixes: a key added to the document has to be added here
    // at the place where it is written.
    const std::vector<std::string> written{"format",     "version", "generator", "suite_version", "started",
                                           "repeat",     "precision", "interrupted", "machine", "builds",
                                           "regimes",    "runs",       "statistics"};
    EXPECT_EQ(keys, written);
    // The key is present with a null value when no target was given, so a reader can tell "not
    // asked for" from a key that is missing.
    EXPECT_TRUE(document["precision"].is_null()) << "no --precision";
    EXPECT_EQ(document["runs"][0].begin().key(), "program");
}

void SummarizesEveryFigureWithItsRegime([[maybe_unused]] const DriveFolder* folder, [[maybe_unused]] const ProgramRun* run)
{
    const json document = resultsOf(folder->results);
    // The statistic is checked against the runs in the same file, not against expected times,
    // which would differ from machine to machine.
    const json* write = statisticOf(document, "orvane", "seq_write", 512, "s");
    ASSERT_NE(write, nullptr);
    EXPECT_EQ((*write)["n"], 2);
    // Collects the raw readings behind the statistic. The program, figure and record size must all
    // match, since each orvane run holds the same figure for several record sizes.
    std::vector<double> values;
    for (const json& entry : document["runs"])
        for (const json& figure : entry["figures"])
            if (entry["build"] == "orvane" && figure["figure"] == "seq_write" && figure["record_size"] == 512)
                values.push_back(figure["value"].get<double>());
    ASSERT_EQ(values.size(), 2u);
    // With two values the median is their mean: readings of 0.001 and 0.003 give 0.002. This line
    // holds for exactly two runs, which the assertion on the size guarantees.
    EXPECT_DOUBLE_EQ((*write)["median"].get<double>(), (values[0] + values[1]) / 2);
    EXPECT_DOUBLE_EQ((*write)["minimum"].get<double>(), std::min(values[0], values[1]));
    EXPECT_DOUBLE_EQ((*write)["maximum"].get<double>(), std::max(values[0], values[1]));
    EXPECT_TRUE((*write)["lower_quartile"].is_number());
    // 1 MB on any machine of today: passes of a few milliseconds at most.
    EXPECT_EQ((*write)["regime"], "below resolution");

    // veskar's figures have no record size, hence the 0, which statisticOf matches against null.
    const json* loop = statisticOf(document, "veskar", "null_loop", 0, "op/s");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ((*loop)["regime"], "core");
    const json* copy = statisticOf(document, "veskar", "copy_array", 0, "B/s");
    ASSERT_NE(copy, nullptr);
    // Which level the copied array falls in depends on the cache sizes of the machine, so any
    // cache level, memory or a pass too short for the clock is accepted. The pure loop above
    // touches no such array and must read "core".
    const std::string copyRegime = (*copy)["regime"];
    EXPECT_TRUE(std::regex_match(copyRegime, std::regex("L[0-9]|memory|below resolution"))) << copyRegime;
    EXPECT_EQ(document["regimes"]["orvane"], "page cache");
}

void PrintsTheSummaryOnStandardOutput([[maybe_unused]] const DriveFolder* folder, [[maybe_unused]] const ProgramRun* run)
{
    const std::string& out = run->standardOutput;
    EXPECT_NE(out.find("orvane (2 runs; page cache)\n  blocks per run (median): "), std::string::npos) << out;
    EXPECT_NE(out.find("veskar (2 runs; arrays in "), std::string::npos) << out;
    // The estimates lead: a span counted in ticks with its interval, a single pass only bounded.
    EXPECT_TRUE(std::regex_search(out, std::regex("\n  figure +size unit +n +estimate +95 % interval  regime\n")))
        << out;
    // Two runs that read the same tick count are only bounded (a random phase would have spread
    // them), so the loop may be either. A span whose two runs read apart is counted, and the
    // summary shows it so; on a quiet machine every span of both reports may read alike, and then
    // the file holds none counted either.
    EXPECT_TRUE(std::regex_search(out, std::regex("\n  null_loop +s +2 +([0-9.]+|bound) +[0-9.]+\\.\\.[0-9.]+  core\n")))
        << out;
    // Set when the results file holds at least one span in seconds that was estimated as a mean of
    // ticks. The file then decides which of the two opposite expectations on the printed summary
    // applies, so the check is meaningful on quiet and on busy machines alike.
    bool counted = false;
    const json document = resultsOf(folder->results);
    for (const json& entry : document["statistics"])
        counted = counted || (entry["unit"] == "s" && entry["estimator"] == "mean_ticks");
    // The same pattern is used in both branches: a row in seconds with n = 2 and a number, not the
    // word "bound", in the estimate column. The summary must show such a row if the file has one,
    // and must not if the file has none.
    if (counted) {
        EXPECT_TRUE(std::regex_search(out, std::regex("\n  [a-z_]+ +[0-9]* +s +2 +[0-9.]+ +[0-9.]+\\.\\.[0-9.]+  ")))
            << out;
    } else {
        EXPECT_FALSE(std::regex_search(out, std::regex("\n  [a-z_]+ +[0-9]* +s +2 +[0-9.]+ +[0-9.]+\\.\\.[0-9.]+  ")))
            << "a span counted in the summary that the results file bounds\n" << out;
    }
    // One pass over a 1 MB file is timed by a single span, so its row shows "bound" and an
    // interval in place of an estimate.
    EXPECT_TRUE(std::regex_search(out, std::regex("\n  seq_write +512 s +2 +bound +[0-9.]+\\.\\.[0-9.]+  below resolution\n")))
        << out;
    EXPECT_NE(out.find("\nbound: "), std::string::npos) << out;
    EXPECT_EQ(out.find("quartiles"), std::string::npos) << "the printed values' spread only with --wide\n" << out;
    EXPECT_NE(out.find("(benchlog run --size : for the largest)"), std::string::npos) << out;
    EXPECT_NE(out.find("results: " + folder->results), std::string::npos);
    // Walks the output line by line: end is the position of the newline and lineStart that of the
    // first character, so their difference is the length without the newline. A line of exactly
    // 100 bytes passes and one of 101 fails.
    std::size_t lineStart = 0;
    for (std::size_t end = out.find('\n'); end != std::string::npos; lineStart = end + 1, end = out.find('\n', lineStart))
        EXPECT_LE(end - lineStart, 100u) << out.substr(lineStart, end - lineStart);
}

void TheResultsFileIsReadByTheOtherCommands([[maybe_unused]] const DriveFolder* folder, [[maybe_unused]] const ProgramRun* run)
{
    // These commands work on files alone, so they are started without the drive variable that
    // runBenchlog would add.
    RunOptions options;
    options.arguments = {"csv", folder->results};
    const ProgramRun csv = runProgram(benchlogPath(), options);
    ASSERT_EQ(csv.exitStatus, 0) << describeEnding(csv);
    // One header line, two orvane runs of 38 figures and two veskar runs of 21: 1 + 76 + 42 = 119
    // lines.
    EXPECT_EQ(std::count(csv.standardOutput.begin(), csv.standardOutput.end(), '\n'), 1 + 2 * 38 + 2 * 21);
    EXPECT_NE(csv.standardOutput.find("\norvane,1,"), std::string::npos);
    // A file compared with itself can show no difference, so any status but 0 means that the
    // document was not read or was judged wrongly.
    options.arguments = {"compare", folder->results, folder->results};
    const ProgramRun compare = runProgram(benchlogPath(), options);
    EXPECT_EQ(compare.exitStatus, 0) << describeEnding(compare);
}

// Indexed by the chart's data-pass attribute: "0" is seq_write and "3" is rand_read. The order
// must follow the numbers the chart writes, or the marks are compared with the estimates of
// another pass.
const char* const passFigures[] = {"seq_write", "seq_read", "rand_write", "rand_read"};
// Indexed by the chart's data-row attribute, so row 0 is null_loop and row 6 random_copy_array.
// The order has to follow the rows of the chart's veskar panel.
const char* const systemFigures[] = {"null_loop",     "integer",    "multiply",         "floating_point",
                                     "create_arrays", "copy_array", "random_copy_array"};

// Chromium's screenshot of the chart: the page size, and a chart on it rather than a blank page.
void checkScreenshot(const std::string& chart, const std::string& directory)
{
    // An image of width 0 means that there is no screenshot to look at; the pixel checks are then
    // left out and the chart is judged by its XML alone.
    const PngImage image = screenshotOfChart(chart, directory);
    if (image.width == 0)
        return;
    EXPECT_EQ(image.width, 800);
    EXPECT_EQ(image.height, 500);
    // Counts the pixels that are not white. A page of 800 by 500 has 400000, so the bounds below
    // ask for more than 20000 inked pixels and fewer than 200000.
    std::size_t inked = 0;
    std::size_t blue = 0;
    std::set<std::uint32_t> colours;
    for (std::uint32_t pixel : image.pixels) {
        inked += pixel != 0xFFFFFF;
        blue += pixel == 0x0072B2;  // the first input's colour: its lines, points and bars were drawn
        colours.insert(pixel);
    }
    EXPECT_GT(inked, image.pixels.size() / 20) << "text, axes and marks cover a good part of the page";
    EXPECT_LT(inked, image.pixels.size() / 2) << "a white page with a chart, not a filled area";
    EXPECT_GT(blue, 300u);
    EXPECT_GT(colours.size(), 16u);
}

// benchlog plot of the results file: every point and bar is the estimate of its figure over the
// run's runs (orvane's in plain megabytes moved per second), every interval that estimate's, and
// Chromium renders it.
void ChartOfTheRun(const DriveFolder* folder, [[maybe_unused]] const ProgramRun* run)
{
    const std::string chart = folder->directory.path + "/chart.svg";
    RunOptions options;
    options.arguments = {"plot", folder->results, "-o", chart};
    const ProgramRun plotted = runProgram(benchlogPath(), options);
    ASSERT_EQ(plotted.exitStatus, 0) << describeEnding(plotted);
    const XmlDocument document = parseXml(readWholeFile(chart));
    ASSERT_EQ(document.error, "");
    std::vector<Report> runs;
    // Reads the results file back through the report reader, one Report for each recorded run. The
    // expected values are then estimated from these, independently of the statistics stored in the
    // file.
    ASSERT_TRUE(readInput(folder->results, [&runs](const Report& read) { runs.push_back(read); }).readable);
    int points = 0;
    int bars = 0;
    for (const XmlElement* element : allElements(*document.root)) {
        // An attribute that is absent reads as 0 here, which does no harm: the two numbers are
        // used further down only for elements that carry a data-panel.
        const double value = std::strtod(element->attribute("data-value").c_str(), nullptr);
        const double low = std::strtod(element->attribute("data-low").c_str(), nullptr);
        if (element->attribute("data-panel") == "orvane") {
            const std::string pass = element->attribute("data-pass");
            // An element without data-pass is the mark for all passes of a record size, and only
            // those are counted. Marks of single passes are checked for their value too but do not
            // enter the count of six.
            points += pass.empty();
            const std::string size = element->attribute("data-record-size");
            // The chart's orvane marks are derived from times, so the figure is looked up in
            // seconds: size_total for a mark without a pass, else the figure of that pass.
            const FigureKind* kind =
                findFigureKind(Program::Orvane, pass.empty() ? "size_total" : passFigures[std::stoi(pass)], size, "s");
            ASSERT_NE(kind, nullptr) << pass << " " << size;
            const std::optional<Estimate> seconds = estimateFigure(runs, *kind);
            ASSERT_TRUE(seconds) << kind->name << " " << size;
            // A 1 MB file moved once by a pass, four times by a record size's passes.
            const double moved = pass.empty() ? 4.0 : 1.0;
            // A rate is megabytes over seconds: with an estimate of 0.02 s, a record size's four
            // passes give 4 / 0.02 = 200 MB/s. The tolerance is relative to the value, because
            // rates of different passes may lie far apart.
            EXPECT_NEAR(value, moved / seconds->estimate, value * 1e-8) << kind->name << " " << size;
            // Turning a time into a rate swaps the ends of the interval: the lowest rate belongs
            // to the longest time, so data-low is compared with ciHigh.
            EXPECT_NEAR(low, moved / seconds->ciHigh, low * 1e-8) << kind->name << " " << size;
        } else if (element->attribute("data-panel") == "veskar") {
            ++bars;
            const char* figure = systemFigures[std::atoi(element->attribute("data-row").c_str())];
            const FigureKind* kind = findFigureKind(Program::Veskar, figure, "", "op/s");
            ASSERT_NE(kind, nullptr) << figure;
            const std::optional<Estimate> rate = estimateFigure(runs, *kind);
            ASSERT_TRUE(rate) << figure;
            // veskar's figures are already rates, so the estimate and the lower end of its
            // interval are compared as they are, without the swap that orvane's times need.
            EXPECT_NEAR(value, rate->estimate, value * 1e-8) << figure;
            EXPECT_NEAR(low, rate->ciLow, low * 1e-8) << figure;
        }
    }
    // Where every run read 0 ms a figure is a band instead of a mark.
    int orvaneBands = 0;
    // A figure drawn as a band has no data-panel mark, so marks and bands together must account
    // for every place of a panel. Counting marks alone would fail on a fast machine.
    int veskarBands = 0;
    for (const XmlElement* element : allElements(*document.root)) {
        // Bands of single passes are left out here just as their marks were left out of points, so
        // that both sides of the sum count record sizes only.
        orvaneBands += element->attribute("data-band-panel") == "orvane" && element->attribute("data-pass").empty();
        veskarBands += element->attribute("data-band-panel") == "veskar";
    }
    EXPECT_EQ(points + orvaneBands, 6) << "one mark per record size";
    EXPECT_EQ(bars + veskarBands, 7) << "one mark per veskar row";
    checkScreenshot(chart, folder->directory.path);
}
TEST(RunCommand, BothProgramsTwiceEach)
{
    DriveFolder folder;
    // Has to be written before the run: the check that the drive is left as it was compares the
    // log with this text afterwards.
    writeWholeFile(folder.drive + "/ORVANE.LOG", "the user's own log\n");
    const ProgramRun run = runBenchlog(folder, {"run", "--repeat", "2", "--size", "1", "-o", folder.results});
    // Every check gets the same folder and the same finished run, and none changes the results
    // file, so their order does not matter. A new check needs this signature and a row here, or it
    // is never called.
    const std::pair<const char*, void (*)(const DriveFolder*, const ProgramRun*)> checks[] = {
        {"RunsEachProgramTheGivenTimesInterleaved", RunsEachProgramTheGivenTimesInterleaved},
        {"LeavesTheDriveAsItWas", LeavesTheDriveAsItWas},
        {"RecordsEveryRunWithItsEndingAndResourceUsage", RecordsEveryRunWithItsEndingAndResourceUsage},
        {"RecordsTheMachineAndHowEachBuildWasMade", RecordsTheMachineAndHowEachBuildWasMade},
        {"KeepsItsKeysInTheOrderWritten", KeepsItsKeysInTheOrderWritten},
        {"SummarizesEveryFigureWithItsRegime", SummarizesEveryFigureWithItsRegime},
        {"PrintsTheSummaryOnStandardOutput", PrintsTheSummaryOnStandardOutput},
        {"TheResultsFileIsReadByTheOtherCommands", TheResultsFileIsReadByTheOtherCommands},
        {"ChartOfTheRun", ChartOfTheRun},
    };
    for (const auto& [name, check] : checks) {
        // Adds the check's name to each failure below, which otherwise would show just a line
        // within a function shared by one test.
        SCOPED_TRACE(name);
        check(&folder, &run);
    }
}

TEST(RunCommand, AFailedRunIsRecordedWithItsStatusAndMessage)
{
    DriveFolder folder;
    std::filesystem::remove(folder.drive);  // drive D names no folder: orvane cannot open its file
    const ProgramRun run = runBenchlog(folder, {"run", "--programs", "orvane", "--repeat", "2", "--size", "1", "-o", folder.results});
    // A run that failed gives status 1 while the results are still written. Status 2 is for bad
    // usage and for output that could not be written as asked, and 3 for results that could not be
    // saved at all.
    EXPECT_EQ(run.exitStatus, 1) << describeEnding(run);
    EXPECT_NE(run.standardError.find("benchlog run: 1/2 orvane finished in"), std::string::npos);
    EXPECT_NE(run.standardError.find("drive d is the folder " + folder.drive + "/, which does not exist"),
              std::string::npos)
        << run.standardError;
    EXPECT_NE(run.standardError.find("failed, exit status 1: ERROR OPENING TEST FILE..."), std::string::npos)
        << run.standardError;
    const json document = resultsOf(folder.results);
    // Both runs are recorded: a failure of the first does not end the session.
    ASSERT_EQ(document["runs"].size(), 2u);
    for (const json& entry : document["runs"]) {
        EXPECT_EQ(entry["status"], 1);
        EXPECT_EQ(entry["exit_status"], 1);
        EXPECT_EQ(entry["message"], "exit status 1: ERROR OPENING TEST FILE...");
        EXPECT_TRUE(entry["figures"].empty());
    }
    EXPECT_NE(run.standardOutput.find("orvane (0 runs, 2 failed"), std::string::npos) << run.standardOutput;
}

TEST(RunCommand, BadOptionsAreUsageErrors)
{
    struct UsageCase {
        std::vector<std::string> arguments;
        const char* message;
    };
    const UsageCase cases[] = {
        {{"--drive", "5"}, "--drive: '5' is not a drive letter, a to z"},
        {{"--drive", "dd"}, "--drive: 'dd' is not a drive letter, a to z"},
        {{"--repeat", "0"}, "--repeat: '0' is not a whole number from 1 to 10000"},
        {{"--repeat", "1000000000"}, "--repeat: '1000000000' is not a whole number from 1 to 10000"},
        {{"--repeat", "-1"}, "--repeat: '-1' is not a whole number from 1 to 10000"},
        {{"--size", "11"}, "--size: '11' is not a file size in MB from 1 to 10 (or : for 10)"},
        {{"--size", "0"}, "--size: '0' is not a file size in MB"},
        {{"--size", "1x"}, "--size: '1x' is not a file size in MB"},
        {{"--programs", "orvane,fio"}, "--programs"},
        {{"--precision", "0"}, "--precision: '0' is not a number from 0.1 to 100"},
        {{"--precision", "nan"}, "--precision: 'nan' is not a number from 0.1 to 100"},
        {{"--precision", "inf"}, "--precision: 'inf' is not a number from 0.1 to 100"},
        {{"--precision", "-2"}, "--precision: '-2' is not a number from 0.1 to 100"},
        {{"--precision", "100.5"}, "--precision: '100.5' is not a number from 0.1 to 100"},
        {{"--precision", "2%"}, "--precision: '2%' is not a number from 0.1 to 100"},
        {{"--precision", "2", "--max-time", "0"}, "--max-time: '0' is not a number from 1 to 86400"},
        {{"--precision", "2", "--max-time", "nan"}, "--max-time: 'nan' is not a number from 1 to 86400"},
        {{"--precision", "2", "--max-time", "1e9"}, "--max-time: '1e9' is not a number from 1 to 86400"},
        {{"--max-time", "60"}, "--max-time requires --precision"},
        {{"--precision", "2", "--repeat", "3"}, "--repeat excludes --precision"},
        {{"--builds", "orvane-zz"}, "cannot find orvane-zz beside benchlog or on PATH"},
        {{"--builds", "benchlog"}, "benchlog is no build of orvane or veskar"},
        {{"-o", "/nonexistent-folder/results.json", "--programs", "orvane"}, "cannot write /nonexistent-folder/results.json"},
    };
    // A fresh folder for each row keeps what one case might leave behind from hiding or causing a
    // failure in the next.
    for (const UsageCase& row : cases) {
        DriveFolder folder;
        std::vector<std::string> arguments{"run"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        // A row that starts with its own -o keeps that path; the others are pointed at the test's
        // folder, so that a case wrongly accepted writes there and is seen by the checks below.
        if (row.arguments.front() != "-o") {
            arguments.push_back("-o");
            arguments.push_back(folder.results);
        }
        const ProgramRun run = runBenchlog(folder, arguments);
        EXPECT_EQ(run.exitStatus, 2) << row.message << "\n" << describeEnding(run);
        EXPECT_NE(run.standardError.find(row.message), std::string::npos) << run.standardError;
        // A refusal has to come before anything is touched: neither a results file nor a trace of
        // orvane on the drive may exist, even where the bad value is the last word of the command
        // line.
        EXPECT_FALSE(std::filesystem::exists(folder.results)) << row.message;
        EXPECT_TRUE(std::filesystem::is_empty(folder.drive)) << row.message;
    }
}

// The half-width of an entry's interval as a share of its estimate, in %.
double precisionOf(const json& entry)
{
    // An entry with no upper end or with an estimate that is not above 0 has no relative
    // precision. Infinity makes it fail every target; the negated comparison also catches an
    // estimate that is not a number.
    if (entry["ci_high"].is_null() || !(entry["estimate"].get<double>() > 0))
        return std::numeric_limits<double>::infinity();
    // An interval of 9 to 11 around an estimate of 10 gives (11 - 9) / 2 / 10 * 100 = 10 %.
    return (entry["ci_high"].get<double>() - entry["ci_low"].get<double>()) / 2 / entry["estimate"].get<double>() * 100;
}

// orvane alone with 1 MB files runs a round in a few hundredths of a second, so a loose target
// is met, or the short time spent, within seconds on any machine.
TEST(RunCommand, PrecisionRunsRoundsUntilEveryRecoverableFigureIsThereOrTheTimeIsSpent)
{
    DriveFolder folder;
    // Measured from outside and with the steady clock, so the time includes benchlog's own start
    // and end and cannot jump when the system clock is set.
    const auto started = std::chrono::steady_clock::now();
    const ProgramRun run = runBenchlog(
        folder, {"run", "--programs", "orvane", "--size", "1", "--precision", "20", "--max-time", "8", "-o", folder.results});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(run.exitStatus, 0) << describeEnding(run);
    EXPECT_LT(seconds, 20.0) << "no round starts that would end after the time allowed";
    // The number stands without a total, "1 orvane" and not "1/4 orvane", because the number of
    // rounds is not known before the run ends.
    EXPECT_EQ(run.standardError.rfind("benchlog run: 1 orvane finished in ", 0), 0u) << run.standardError;

    const json document = resultsOf(folder.results);
    ASSERT_TRUE(document.is_object());
    const json& precision = document["precision"];
    EXPECT_EQ(precision["target_percent"], 20.0);
    EXPECT_EQ(precision["max_seconds"], 8.0);
    // Read from the file and then used for everything below. With one program a round is one run,
    // so repeat and the number of runs must both equal it.
    const int rounds = precision["rounds"];
    EXPECT_EQ(document["repeat"], rounds);
    EXPECT_EQ(document["runs"].size(), static_cast<std::size_t>(rounds));
    int recoverable = 0;
    int within = 0;
    int bounds = 0;
    for (const json& entry : document["statistics"]) {
        ASSERT_TRUE(entry.contains("estimator")) << entry;
        // A span the report fixes whose runs all read one tick is a bound too (the phase check),
        // and never within; one whose readings fail the tail check is not within either.
        const bool equalReadings = entry.value("equal_readings", false);
        // Bounds proper are set aside here. An entry that is a bound just because its readings
        // were equal goes on to be counted as recoverable, and the line that counts within then
        // refuses it.
        if (entry["estimator"] == "bound" && !equalReadings) {
            ++bounds;
            continue;
        }
        ++recoverable;
        // Within the target means all three: readings that differ, no heavy tail, and a half-width
        // of at most 20 % of the estimate.
        within += !equalReadings && !entry.value("heavy_tail", false) && precisionOf(entry) <= 20.0;
    }
    // Six record sizes with four passes each make 24 bounds. With the 14 recoverable figures that
    // accounts for all 38 figures of an orvane report.
    EXPECT_EQ(bounds, 24) << "every single pass";
    EXPECT_EQ(recoverable, 14) << "six record sizes' totals and rates, and the whole run's";
    // Eight seconds hold many more than 20 rounds of 1 MB runs, so the rule always judges. Whether
    // the target was met is read here from the file's intervals by the target's own definition
    // (half the interval over the estimate), not asked of the rule. A run that did not get there
    // must have spent its time: no round starts that would end after 8 s at the pace so far, so
    // the last one started within a round's pace of it.
    // The target is claimed from round 228 on only (a slow run in fifty is missed by fewer runs
    // too often), and 8 s of a loaded machine may hold fewer.
    EXPECT_GE(rounds, 20) << "stopped before the first judgement with time left";
    const bool everyFigureWithin = within == recoverable;
    // If one run in fifty is slow and runs are independent, the chance that none of 228 runs is
    // slow is 0.98 to the power 228, just below 1 %; with 227 runs it is still just above.
    const bool claimed = everyFigureWithin && rounds >= 228;
    EXPECT_EQ(precision["reached"], claimed);
    // A claim is made at a look that finds every figure within, or at the end the time allowed
    // made, when a look at every run finds them within there (between two looks).
    if (claimed) {
        EXPECT_TRUE(precision["stopped"] == "reached" || precision["stopped"] == "time") << precision;
    } else {
        EXPECT_EQ(precision["stopped"], "time");
    }
    if (!claimed) {
        // At a pace of seconds / rounds, the next round would end at seconds * (rounds + 1) /
        // rounds. It is not started when that exceeds 8, which gives this lower limit: after 20
        // rounds at least 8 * 20 / 21, about 7.6 s.
        EXPECT_GE(seconds, 8.0 * rounds / (rounds + 1)) << "not there, yet stopped with time left";
    }

    const std::string& out = run.standardOutput;
    const std::string after = " after " + std::to_string(rounds) + " rounds, ";
    // The summary has a different sentence for each of three outcomes: target claimed, too few
    // rounds to claim anything, and enough rounds with some figures still too wide. The same
    // conditions as above pick the one expected.
    const std::string note =
        claimed       ? "\nprecision: every recoverable figure within 20 % (95 % interval)" + after
        : rounds < 228 ? "\nprecision: no claim of the target: the time allowed ended the run" + after
                       : "\nprecision: " + std::to_string(recoverable - within) + " of 14 recoverable figures not within 20 %" +
                             after;
    EXPECT_NE(out.find(note), std::string::npos) << out;
    EXPECT_NE(out.find("\nbounds, not estimates: "), std::string::npos) << out;
    std::size_t lineStart = 0;
    for (std::size_t end = out.find('\n'); end != std::string::npos; lineStart = end + 1, end = out.find('\n', lineStart))
        EXPECT_LE(end - lineStart, 100u) << out.substr(lineStart, end - lineStart);

    // The new keys are read past by every reader of benchlog's documents.
    const std::vector<std::vector<std::string>> readers{
        {"csv", folder.results}, {"json", folder.results}, {"compare", folder.results, folder.results},
        {"plot", folder.results, "-o", folder.directory.path + "/chart.svg"}};
    // Each reader must accept a document with the precision keys; its exit status is what is
    // checked here, not its output.
    for (const std::vector<std::string>& arguments : readers) {
        RunOptions options;
        options.arguments = arguments;
        const ProgramRun reader = runProgram(benchlogPath(), options);
        EXPECT_EQ(reader.exitStatus, 0) << arguments[0] << "\n" << describeEnding(reader);
    }
}

TEST(RunCommand, PrecisionShowsTheLeastPreciseFigureOnATerminal)
{
    DriveFolder folder;
    // On a pseudo-terminal benchlog sees a terminal and draws its bar. screen collects what was
    // written, control sequences included, so states that were later overwritten can still be
    // searched for.
    PtyProgram program = startOnPty(
        benchlogPath(), {"run", "--programs", "orvane", "--size", "1", "--precision", "20", "--max-time", "3", "-o", folder.results},
        folder.environment());
    ASSERT_EQ(finishPtyProgram(program, 60), 0) << program.screen;
    // The escape sequence at the end clears the rest of the line, without which a shorter text
    // would leave the tail of the longer one before it.
    EXPECT_NE(program.screen.find("] 0 runs  orvane  0:00 of 0:03  target 20 %\x1b[K"), std::string::npos) << program.screen;
    // After two runs the worst figure may have an interval or may not have one yet, and up to
    // three seconds may have passed. The pattern allows each of these, since the machine's speed
    // decides.
    EXPECT_TRUE(std::regex_search(program.screen,
                                  std::regex("\\] 2 runs  orvane  0:0[0-3] of 0:03  worst( [0-9.]+ %,|: no interval yet,) target 20 %")))
        << program.screen;
    EXPECT_EQ(program.screen.find("finished in"), std::string::npos) << "no plain lines on a terminal";
}

TEST(RunCommand, TheDefaultResultsFileIsNamedByHostAndTime)
{
    DriveFolder folder;
    RunOptions options;
    options.arguments = {"run", "--programs", "orvane", "--repeat", "1", "--size", "1"};
    options.environment = folder.environment();
    // Without -o the file goes to the current folder, so the program is started through env -C in
    // the test's own folder, where the file can be found.
    options.wrapper = {"env", "-C", folder.directory.path};
    const ProgramRun run = runProgram(benchlogPath(), options);
    ASSERT_EQ(run.exitStatus, 0) << describeEnding(run);
    std::vector<std::string> names;
    // The drive folder d lies here too; taking regular files alone leaves it out, so that exactly
    // one name has to remain.
    for (const auto& entry : std::filesystem::directory_iterator(folder.directory.path))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex("benchlog-[A-Za-z0-9._-]+-20[0-9]{6}-[0-9]{6}\\.json"))) << names[0];
}

// As a task of a scheduler that keeps each task's standard output in a file of its own: that
// file is the document, and nothing is left in the folder it runs in.
TEST(RunCommand, WithADashTheDocumentIsStandardOutputAndTheRestStandardError)
{
    DriveFolder folder;
    RunOptions options;
    options.arguments = {"run", "--programs", "orvane", "--repeat", "2", "--size", "1", "-o", "-"};
    options.environment = folder.environment();
    options.wrapper = {"env", "-C", folder.directory.path};
    const ProgramRun run = runProgram(benchlogPath(), options);
    ASSERT_EQ(run.exitStatus, 0) << describeEnding(run);
    // The whole of standard output has to parse: a summary line or a progress line mixed into it
    // would make the parse fail.
    const json document = json::parse(run.standardOutput, nullptr, false);
    ASSERT_TRUE(document.is_object()) << run.standardOutput.substr(0, 300);
    EXPECT_EQ(document["runs"].size(), 2u);
    EXPECT_NE(run.standardError.find("benchlog run: 2/2 orvane finished in "), std::string::npos) << run.standardError;
    EXPECT_NE(run.standardError.find("orvane (2 runs; page cache)\n"), std::string::npos) << run.standardError;
    EXPECT_NE(run.standardError.find("\nresults: standard output\n"), std::string::npos) << run.standardError;
    // Folders are listed as well as files, so the drive folder d is the single name expected, and
    // a default results file or a leftover temporary would show up.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.directory.path))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"d"});
}

TEST(RunCommand, RunsTheBuildsItIsGiven)
{
    // Looks for the first orvane build that needs extra processor features which this machine has.
    // Running a build whose features are missing would end in an illegal instruction, not in a
    // result.
    for (const ProgramBuild& build : buildsOf("orvane")) {
        if (std::string(build.cpuFeatures).empty() || !missingCpuFeatures(build).empty())
            continue;
        DriveFolder folder;
        const ProgramRun run =
            runBenchlog(folder, {"run", "--builds", std::string("orvane,") + build.buildName, "--repeat", "1", "--size", "1", "-o", folder.results});
        ASSERT_EQ(run.exitStatus, 0) << describeEnding(run);
        const json document = resultsOf(folder.results);
        ASSERT_EQ(document["builds"].size(), 2u);
        EXPECT_EQ(document["builds"][1]["build"], build.buildName);
        EXPECT_NE(document["builds"][1]["flags"].get<std::string>().find("-m"), std::string::npos)
            << "the extra build's own code-generation flags";
        // The builds run in the order given, so with one repeat run 0 is plain orvane and run 1
        // the extra build, named in "source".
        EXPECT_EQ(document["runs"][1]["source"], build.buildName);
        // One such build is enough; the skip below is reached only when the loop found none to
        // run.
        return;
    }
    GTEST_SKIP() << "this processor runs no extra orvane build";
}

TEST(RunCommand, ShowsAProgressBarOnATerminal)
{
    DriveFolder folder;
    PtyProgram program = startOnPty(benchlogPath(), {"run", "--programs", "orvane", "--repeat", "3", "--size", "1", "-o", folder.results},
                                    folder.environment());
    ASSERT_EQ(finishPtyProgram(program, 60), 0) << program.screen;
    // The bar starts with a carriage return and not a newline, so that each state is drawn over
    // the one before.
    EXPECT_NE(program.screen.find("\r[        "), std::string::npos) << "a bar started at the line's beginning";
    EXPECT_NE(program.screen.find("] 1/3  orvane  0:00 elapsed, about 0:00 left\x1b[K"), std::string::npos) << program.screen;
    // The last state has the bar full and no estimate of the time left.
    EXPECT_NE(program.screen.find("\r[########################] 3/3  0:00 elapsed\x1b[K"), std::string::npos) << program.screen;
    EXPECT_EQ(program.screen.find("finished in"), std::string::npos) << "no plain lines on a terminal";
}

// benchlog started with its output in files, so the test can signal it while it runs; in the
// drive folder's own folder for a current folder of its own, if asked.
pid_t startInBackground(const DriveFolder& folder, const std::vector<std::string>& arguments,
                        const std::string& outputName = "out.txt", bool inFolder = false)
{
    // Standard output and standard error share this file, so a test finds the summary and the
    // messages in one place. Two programs started in the same folder need different names, or each
    // would truncate the other's output.
    const std::string outputPath = folder.directory.path + "/" + outputName;
    // The caller gets the process id at once and has to wait for it. The id must be benchlog's
    // own, with no shell or wrapper in between, since the tests send signals to it.
    const pid_t child = fork();
    if (child == 0) {
        // A child that cannot go on leaves with _exit, which skips the exit handlers and the
        // buffered output it inherited from the test program.
        if (inFolder && chdir(folder.directory.path.c_str()) != 0)
            _exit(127);
        const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(output, 1);
        dup2(output, 2);
        setenv("ORVANE_DRIVES", folder.directory.path.c_str(), 1);
        // As a shell starts it: the test runner's own ignored SIGPIPE is not passed on.
        signal(SIGPIPE, SIG_DFL);
        // execWords replaces the child by benchlog, so the redirections, the variable and the
        // signal setting above have to be in place before it.
        std::vector<std::string> words{benchlogPath()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        execWords(std::move(words));
    }
    return child;
}

TEST(RunCommand, CtrlCStopsTheRunningChildWritesWhatWasCollectedAndEndsWith130)
{
    DriveFolder folder;
    // Five hundred runs at the largest size take far longer than the test waits, so the signal
    // arrives while work is left.
    const pid_t benchlog = startInBackground(folder, {"run", "--programs", "orvane", "--repeat", "500", "--size", ":", "-o", folder.results});
    // Wait for a run to be under way: its scratch file is on the drive.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls in short steps, because the scratch file exists only while a run is under way. The
    // deadline keeps a benchlog that never starts orvane from hanging the test.
    while (!std::filesystem::exists(folder.drive + "/ORVANE.$$$") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The signal goes to benchlog alone. In a terminal Ctrl-C reaches the child as well; here
    // benchlog itself has to stop it, which the missing scratch file below shows.
    kill(benchlog, SIGINT);
    int status = 0;
    waitpid(benchlog, &status, 0);
    const std::string output = readWholeFile(folder.directory.path + "/out.txt");
    // benchlog must exit by itself with 130, which is 128 + 2 for SIGINT. Ending through the
    // signal would give WIFEXITED false and would leave no chance to write the results.
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 130) << output;
    EXPECT_FALSE(std::filesystem::exists(folder.drive + "/ORVANE.$$$")) << "the scratch file is removed";
    EXPECT_FALSE(std::filesystem::exists(folder.drive + "/ORVANE.LOG"));
    const json document = resultsOf(folder.results);
    ASSERT_TRUE(document.is_object()) << output;
    EXPECT_EQ(document["interrupted"], true);
    // The run that was stopped, or those before it, must be in the file, and the count below 500
    // shows that the session did end early.
    ASSERT_FALSE(document["runs"].empty());
    EXPECT_LT(document["runs"].size(), 500u);
    EXPECT_NE(output.find("benchlog run: interrupted; "), std::string::npos) << output;
}

// Each row: a signal that ends a terminal session or a pipeline, and the status a shell shows.
struct EndingSignalCase {
    // The status expected is 128 plus the signal's number, as for SIGHUP, which is 1 and gives
    // 129.
    int signalNumber;
    int status;
};

TEST(RunCommand, HangupQuitAndBrokenPipeStopTheRunAsCtrlCDoes)
{
    const EndingSignalCase cases[] = {{SIGHUP, 129}, {SIGQUIT, 131}, {SIGPIPE, 141}, {SIGTERM, 143}};
    for (const EndingSignalCase& row : cases) {
        SCOPED_TRACE(strsignal(row.signalNumber));
        DriveFolder folder;
        const pid_t benchlog =
            startInBackground(folder, {"run", "--programs", "orvane", "--repeat", "500", "--size", ":", "-o", folder.results});
        // The wait makes sure that benchlog has started a run and set up its handling of signals.
        // Sent earlier, the signal could end the process by its default action.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(folder.drive + "/ORVANE.$$$") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        kill(benchlog, row.signalNumber);
        int status = 0;
        waitpid(benchlog, &status, 0);
        const std::string output = readWholeFile(folder.directory.path + "/out.txt");
        ASSERT_TRUE(WIFEXITED(status)) << "benchlog was killed by signal " << WTERMSIG(status) << "\n" << output;
        EXPECT_EQ(WEXITSTATUS(status), row.status) << output;
        const json document = resultsOf(folder.results);
        ASSERT_TRUE(document.is_object()) << output;
        EXPECT_EQ(document["interrupted"], true);
        EXPECT_FALSE(document["runs"].empty());
        // The child was waited for: nothing of it is left on the drive.
        EXPECT_FALSE(std::filesystem::exists(folder.drive + "/ORVANE.$$$"));
    }
}


// Waiting to open a FIFO that nobody reads is waiting on the user, who may end it as any other
// moment of a run.
TEST(RunCommand, ASignalWhileTheResultsFifoWaitsForAReaderEndsWith128PlusN)
{
    const EndingSignalCase cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const EndingSignalCase& row : cases) {
        SCOPED_TRACE(strsignal(row.signalNumber));
        DriveFolder folder;
        // Opening a FIFO for writing blocks until someone opens it for reading. No reader ever
        // comes, so benchlog stays in that call until the signal arrives.
        ASSERT_EQ(mkfifo(folder.results.c_str(), 0600), 0);
        const pid_t benchlog =
            startInBackground(folder, {"run", "--programs", "orvane", "--repeat", "1", "--size", "1", "-o", folder.results});
        // There is no outside sign that benchlog has reached the blocking call, so the test gives
        // it half a second to get there.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(benchlog, row.signalNumber);
        int status = 0;
        waitpid(benchlog, &status, 0);
        const std::string output = readWholeFile(folder.directory.path + "/out.txt");
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << output;
        EXPECT_EQ(WEXITSTATUS(status), row.status) << output;
        EXPECT_NE(output.find("benchlog run: interrupted while opening " + folder.results + "; nothing was run\n"),
                  std::string::npos)
            << output;
        // Shows the order of work: the results file is opened before the first run, so an
        // interruption at that point leaves the drive untouched.
        EXPECT_TRUE(std::filesystem::is_empty(folder.drive)) << "no run started";
    }
}

TEST(RunCommand, TwoRunsStartedTogetherGetTwoResultsFiles)
{
    DriveFolder folder;
    // No -o is given, so both take the default name made of host and time. Started together they
    // are likely to want the same name, and neither may overwrite the other's file.
    const std::vector<std::string> arguments{"run", "--programs", "orvane", "--repeat", "1", "--size", "1"};
    const pid_t first = startInBackground(folder, arguments, "first.txt", true);
    const pid_t second = startInBackground(folder, arguments, "second.txt", true);
    for (const pid_t benchlog : {first, second}) {
        int status = 0;
        waitpid(benchlog, &status, 0);
        // Both may have wanted the drive at once: one is then refused by orvane's lock, and is a
        // run that failed, still recorded.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1)
            << readWholeFile(folder.directory.path + "/first.txt") << readWholeFile(folder.directory.path + "/second.txt");
    }
    // Counts the distinct results files. The two text files with the programs' output lie in the
    // same folder and are told apart by their extension.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.directory.path))
        if (entry.path().extension() == ".json") {
            names.insert(entry.path().filename().string());
            EXPECT_EQ(resultsOf(entry.path().string())["runs"].size(), 1u) << entry.path();
        }
    EXPECT_EQ(names.size(), 2u) << readWholeFile(folder.directory.path + "/first.txt");
}

TEST(RunCommand, AClosedStandardErrorDoesNotStopTheRun)
{
    DriveFolder folder;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);  // the reader is gone before benchlog writes its first line
        // With the default action a write to a pipe without a reader kills the process. benchlog
        // has to survive that by its own doing, and unlike a SIGPIPE sent from outside, a lost
        // standard error must not end the run.
        signal(SIGPIPE, SIG_DFL);
        dup2(ends[1], 2);
        const int output = open("/dev/null", O_WRONLY);
        dup2(output, 1);
        setenv("ORVANE_DRIVES", folder.directory.path.c_str(), 1);
        execWords({benchlogPath(), "run", "--programs", "orvane", "--repeat", "3", "--size", "1", "-o", folder.results});
    }
    // The parent's copy of the read end has to go as well. While any copy is open, writes go into
    // the pipe's buffer and the fault under test does not occur.
    close(ends[0]);
    close(ends[1]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(resultsOf(folder.results)["runs"].size(), 3u);
}

TEST(RunCommand, AFullDiskAtTheEndLosesNoRun)
{
    DriveFolder folder;
    RunOptions options;
    // /dev/full opens without an error and fails each write for lack of space, so the fault shows
    // only when the results are written, after all runs are done.
    options.arguments = {"run", "--programs", "orvane", "--repeat", "2", "--size", "1", "-o", "/dev/full"};
    options.environment = folder.environment();
    // The fallback file goes to the temporary folder; pointing that at the test's folder makes the
    // place known and keeps the file out of the system's own.
    options.environment.push_back({"TMPDIR", folder.directory.path});
    const ProgramRun run = runProgram(benchlogPath(), options);
    EXPECT_EQ(run.exitStatus, 2) << describeEnding(run);
    // The match holds iterators into run.standardError, so it is valid only as long as run is left
    // as it is. Searching a temporary string here would leave it dangling.
    const std::smatch found = [&] {
        std::smatch match;
        std::regex_search(run.standardError, match,
                          std::regex("cannot write /dev/full: No space left on device; the results are in (\\S+)\n"));
        return match;
    }();
    ASSERT_FALSE(found.empty()) << run.standardError;
    EXPECT_EQ(std::filesystem::path(found.str(1)).parent_path(), folder.directory.path);
    EXPECT_EQ(resultsOf(found.str(1))["runs"].size(), 2u);
    // The summary has to name the file that really holds the results, not the one that was asked
    // for.
    EXPECT_NE(run.standardOutput.find("results: " + found.str(1)), std::string::npos) << run.standardOutput;
}


// One hostile setting of benchlog run: the folder it runs in (also its current folder), its
// temporary folder, how it is started and where its results are asked for. One run of orvane
// with 1 MB unless a row says otherwise.
struct RunFault {
    // folder has to stay the first member, since temporary is initialised from its path.
    DriveFolder folder;
    std::string temporary = folder.directory.path + "/tmp";
    std::string benchlog = benchlogPath();
    RunOptions options;

    RunFault()
    {
        std::filesystem::create_directory(temporary);
        // The order of these words matters: outputTo replaces the last one, and a row of the fault
        // table changes the repeat count at index 4. Words added in between or at the end break
        // both.
        options.arguments = {"run", "--programs", "orvane", "--repeat", "1", "--size", "1", "-o", folder.results};
        options.environment = folder.environment();
        // TMPDIR has to remain the last variable, because a row redirects it through
        // environment.back().
        options.environment.push_back({"TMPDIR", temporary});
        options.wrapper = {"env", "-C", folder.directory.path};
        // Bounds the rows in which a wrong open could block, such as the one with FIFOs at the
        // fallback names.
        options.timeoutSeconds = 30;
    }
    std::string path(const std::string& name) const { return folder.directory.path + "/" + name; }
    void outputTo(const std::string& output) { options.arguments.back() = output; }
    void standardOutputTo(const std::string& redirection)
    {
        // The words that follow the script become $0 and $@, so the shell sets up the redirection
        // and exec then turns it into benchlog itself, with no shell left in between. The words
        // are appended to the wrapper, so a row that assigns a new wrapper has to do so before
        // this call.
        options.wrapper.insert(options.wrapper.end(), {"sh", "-c", "exec \"$0\" \"$@\" " + redirection});
    }
    // benchlog copied beside a shell script that stands in for orvane.
    void fakeOrvane(const std::string& script)
    {
        // benchlog looks for the programs beside itself, so a copy of it in a folder with a script
        // named orvane starts the script. The other programs are not copied, which is enough
        // because these runs ask for orvane alone.
        const std::string bin = path("bin");
        std::filesystem::create_directory(bin);
        std::filesystem::copy_file(benchlogPath(), bin + "/benchlog");
        writeWholeFile(bin + "/orvane", "#!/bin/sh\n" + script + "\n");
        std::filesystem::permissions(bin + "/orvane", std::filesystem::perms::owner_all);
        benchlog = bin + "/benchlog";
    }
};

// The names a fallback save in folder would take for a run started in the next few seconds.
std::vector<std::string> fallbackNamesAhead(const std::string& folder, const std::string& suffix)
{
    // Builds the same host part as benchlog does: each character that is no letter, digit, dot,
    // dash or underscore becomes an underscore, so "my host" gives "my_host".
    utsname names{};
    uname(&names);
    std::string host;
    for (const char c : std::string(names.nodename))
        host += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ? c : '_';
    std::vector<std::string> paths;
    const std::time_t now = std::time(nullptr);
    // The name holds the second of the save, which is not known in advance. Seven names, from one
    // second back to five ahead, are occupied so that a quick run meets one of them.
    for (std::time_t second = now - 1; second <= now + 5; ++second) {
        std::tm local{};
        localtime_r(&second, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        paths.push_back(folder + "/benchlog-" + host + "-" + stamp + suffix + ".json");
    }
    return paths;
}

// A file the message names as holding the results, and its document.
json savedDocument(const std::string& message, const std::string& folder)
{
    std::smatch found;
    // A message that names no file gives a null document, which runCount turns into -1, so the row
    // fails with its message rather than through a bad access.
    if (!std::regex_search(message, found, std::regex("the results are in (\\S+)\n")))
        return nullptr;
    EXPECT_EQ(std::filesystem::path(found.str(1)).parent_path(), folder) << message;
    return resultsOf(found.str(1));
}

// The runs a document holds, -1 for no document: a row's check reads on past a missing one.
long runCount(const json& document)
{
    return document.is_object() && document.contains("runs") && document["runs"].is_array()
               ? static_cast<long>(document["runs"].size())
               : -1;
}

// The document at the start of a standard output that carries it before the summary.
json documentAtStart(const std::string& output)
{
    // In the indented document only the outermost brace stands at the start of a line, so the
    // first newline, brace, newline marks its end. For an opening brace, one member line "  \"a\":
    // 1" and the closing brace, end is 10 and the 13 characters kept include the final newline.
    const std::size_t end = output.find("\n}\n");
    return end == std::string::npos ? json(nullptr) : json::parse(output.substr(0, end + 3), nullptr, false);
}

// One row of the fault table: prepare changes a freshly made RunFault, then the run is judged by
// status, by a piece of standard error and by check, which may be empty.
struct RunFaultCase {
    const char* row;
    std::function<void(RunFault&)> prepare;
    int status;
    std::string inError;  // "{}" is the run's folder
    std::function<void(const RunFault&, const ProgramRun&)> check;
};

TEST(RunCommand, TheFaultsUsersMet)
{
    const RunFaultCase cases[] = {
        {"a file size limit (ulimit -f) below the results, SIGXFSZ at its default",
         [](RunFault& fault) {
             // Failed runs carry no figures but still take up room in the document, and a hundred
             // of them exceed the limit of 20000 bytes. The limit holds for every file benchlog
             // writes, so the fallback files fail too, while the pipe that is its standard output
             // is not affected.
             std::filesystem::remove(fault.folder.drive);  // orvane fails at once: 100 quick runs
             fault.options.arguments[4] = "100";
             fault.options.fileSizeLimit = 20000;
             fault.options.fileSizeSignal = true;
         },
         2,
         "benchlog run: cannot write {}/results.json: File too large, nor a file in the temporary or current "
         "folder; the results follow on standard output\n",
         [](const RunFault&, const ProgramRun& run) {
             EXPECT_EQ(runCount(documentAtStart(run.standardOutput)), 100) << run.standardOutput.substr(0, 200);
         }},
        {"-o at a symbolic link: the file it names gets the results",
         [](RunFault& fault) {
             // The link's target is relative and is resolved from the folder the link lies in. The
             // old content shows afterwards whether the target was really replaced.
             writeWholeFile(fault.path("real.json"), "the old results");
             std::filesystem::create_symlink("real.json", fault.folder.results);
         },
         0, "",
         [](const RunFault& fault, const ProgramRun& run) {
             // The link itself must survive. Renaming a finished temporary file over the name
             // given would replace the link and leave the old results in its target.
             EXPECT_TRUE(std::filesystem::is_symlink(fault.folder.results));
             EXPECT_EQ(runCount(resultsOf(fault.path("real.json"))), 1);
             EXPECT_NE(run.standardOutput.find("results: " + fault.path("real.json") + "\n"), std::string::npos)
                 << run.standardOutput;
         }},
        {"-o at a dangling link: the file it names is made",
         [](RunFault& fault) { std::filesystem::create_symlink(fault.path("made.json"), fault.folder.results); }, 0, "",
         [](const RunFault& fault, const ProgramRun&) {
             EXPECT_TRUE(std::filesystem::is_symlink(fault.folder.results));
             EXPECT_EQ(runCount(resultsOf(fault.path("made.json"))), 1);
         }},
        {"standard output is /dev/full: the summary is lost", [](RunFault& fault) { fault.standardOutputTo(">/dev/full"); },
         2, "benchlog run: cannot write the summary to standard output: No space left on device\n",
         [](const RunFault& fault, const ProgramRun&) { EXPECT_EQ(runCount(resultsOf(fault.folder.results)), 1); }},
        {"standard output is closed", [](RunFault& fault) { fault.standardOutputTo(">&-"); }, 2,
         "benchlog run: cannot write the summary to standard output: Bad file descriptor\n",
         [](const RunFault& fault, const ProgramRun&) { EXPECT_EQ(runCount(resultsOf(fault.folder.results)), 1); }},
        {"-o - into /dev/full: the results are saved in the temporary folder",
         [](RunFault& fault) {
             fault.outputTo("-");
             fault.standardOutputTo(">/dev/full");
         },
         2, "benchlog run: cannot write the results to standard output: No space left on device; the results are in {}/tmp/",
         [](const RunFault& fault, const ProgramRun& run) {
             EXPECT_EQ(runCount(savedDocument(run.standardError, fault.temporary)), 1) << run.standardError;
         }},
        {"-o, the temporary and the current folder and standard output all fail",
         [](RunFault& fault) {
             fault.outputTo("/dev/full");
             fault.options.environment.back().second = fault.path("no-such-folder");
             // No file can be created in /proc, so the fallback to the current folder fails as
             // well. The wrapper is assigned before standardOutputTo is called, which appends to
             // it.
             fault.options.wrapper = {"env", "-C", "/proc"};
             fault.standardOutputTo(">/dev/full");
         },
         3,
         "benchlog run: cannot write /dev/full: No space left on device, nor a file in the temporary or current "
         "folder, nor standard output (No space left on device): nothing could be saved; the 1 run is lost\n",
         nullptr},
        {"a link to /dev/null planted at the fallback name",
         [](RunFault& fault) {
             // The links exist before the run, so a save that merely opened the name would write
             // the results into /dev/null and report success. The name ending in -2 that the check
             // looks for shows that a taken name was passed over.
             fault.outputTo("/dev/full");
             for (const std::string& name : fallbackNamesAhead(fault.temporary, ""))
                 std::filesystem::create_symlink("/dev/null", name);
         },
         2, "benchlog run: cannot write /dev/full: No space left on device; the results are in {}/tmp/",
         [](const RunFault& fault, const ProgramRun& run) {
             EXPECT_NE(run.standardError.find("-2.json\n"), std::string::npos) << run.standardError;
             EXPECT_EQ(runCount(savedDocument(run.standardError, fault.temporary)), 1) << run.standardError;
         }},
        {"a FIFO planted at the fallback name",
         [](RunFault& fault) {
             // Opening one of these for writing would block for want of a reader, so a save that
             // does not pass over a name already taken would end in the timeout.
             fault.outputTo("/dev/full");
             for (const std::string& name : fallbackNamesAhead(fault.temporary, ""))
                 ASSERT_EQ(mkfifo(name.c_str(), 0600), 0) << name;
         },
         2, "benchlog run: cannot write /dev/full: No space left on device; the results are in {}/tmp/",
         [](const RunFault& fault, const ProgramRun& run) {
             EXPECT_EQ(runCount(savedDocument(run.standardError, fault.temporary)), 1) << run.standardError;
         }},
        {"a child that floods its standard error: 200 MB",
         [](RunFault& fault) { fault.fakeOrvane("head -c 200000000 /dev/zero | tr '\\0' x >&2; exit 1"); }, 1,
         "failed, exit status 1: xxx",
         [](const RunFault& fault, const ProgramRun& run) {
             // The progress line shows the start of the message; the results file holds what was kept.
             EXPECT_LT(run.standardError.size(), 4096u) << run.standardError.substr(0, 300);
             EXPECT_NE(run.standardError.find("xxx ... (the whole message is in the results file)\n"), std::string::npos)
                 << run.standardError.substr(0, 300);
             EXPECT_LT(std::filesystem::file_size(fault.folder.results), 300000u);
             const json document = resultsOf(fault.folder.results);
             ASSERT_EQ(runCount(document), 1);
             const std::string message = document["runs"][0]["message"];
             // Of 200000000 bytes 199868928 are left out, so 131072 are kept. The failure text is
             // cut from offset 65530 on, near the middle of what is kept, where the note stands.
             EXPECT_NE(message.find("\n[... 199868928 bytes of its standard error left out ...]\n"), std::string::npos)
                 << message.substr(65530, 100);
         }},
        {"a child that prints two reports",
         [](RunFault& fault) {
             // The script starts the real orvane by its full path, as its own name now leads to
             // the script. The second run starts only if the first succeeded, so two complete
             // reports come from one child that ends with status 0.
             const std::string orvane = std::string(programDirectory) + "/orvane";
             fault.fakeOrvane("\"" + orvane + "\" \"$@\" && \"" + orvane + "\" \"$@\"");
         },
         1, "failed, 2 reports in its output, where one of orvane was expected",
         [](const RunFault& fault, const ProgramRun&) {
             const json document = resultsOf(fault.folder.results);
             ASSERT_EQ(runCount(document), 1);
             EXPECT_EQ(document["runs"][0]["message"], "2 reports in its output, where one of orvane was expected");
         }},
    };
    for (const RunFaultCase& row : cases) {
        SCOPED_TRACE(row.row);
        RunFault fault;
        row.prepare(fault);
        const ProgramRun run = runProgram(fault.benchlog, fault.options);
        EXPECT_EQ(run.exitStatus, row.status) << describeEnding(run) << run.standardError.substr(0, 2000);
        // Only the first {} is replaced, so a message can name the run's folder once. An empty
        // text is found in any output, which leaves rows without an expected message to their
        // status and check.
        std::string expected = row.inError;
        if (const std::size_t at = expected.find("{}"); at != std::string::npos)
            expected.replace(at, 2, fault.folder.directory.path);
        EXPECT_NE(run.standardError.find(expected), std::string::npos) << run.standardError.substr(0, 2000);
        if (row.check)
            row.check(fault, run);
        // Looks through every folder below the test's own, the temporary one included. Names
        // beginning with .benchlog- are files not yet moved to their final name, and none may
        // outlast the run, however it failed.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(fault.folder.directory.path))
            EXPECT_NE(entry.path().filename().string().rfind(".benchlog-", 0), 0u) << "a temporary is left: " << entry.path();
    }
}

TEST(RunCommand, AnExistingResultsFileIsKeptWhenTheRunIsRefused)
{
    const std::vector<std::string> refusals[] = {
        {"--builds", "orvane-zz"}, {"--repeat", "1000000000"}, {"--size", "10x"}};
    for (const std::vector<std::string>& refusal : refusals) {
        SCOPED_TRACE(refusal[0] + " " + refusal[1]);
        DriveFolder folder;
        writeWholeFile(folder.results, "the old results");
        // The results path stands before the refused option, so it has already been read when the
        // refusal comes. The file must still be untouched, which rules out opening it for
        // truncation while the options are parsed.
        std::vector<std::string> arguments{"run", "-o", folder.results};
        arguments.insert(arguments.end(), refusal.begin(), refusal.end());
        const ProgramRun run = runBenchlog(folder, arguments);
        EXPECT_EQ(run.exitStatus, 2) << describeEnding(run);
        EXPECT_EQ(readWholeFile(folder.results), "the old results");
    }
}

TEST(RunCommand, TheSizeIsInMegabytesUpTo10)
{
    // The colon stands for the largest size, so it has to record the same 10 as the number written
    // out.
    const std::pair<const char*, int> cases[] = {{"10", 10}, {":", 10}, {"3", 3}};
    for (const auto& [size, megabytes] : cases) {
        DriveFolder folder;
        const ProgramRun run =
            runBenchlog(folder, {"run", "--programs", "orvane", "--repeat", "1", "--size", size, "-o", folder.results});
        ASSERT_EQ(run.exitStatus, 0) << size << "\n" << describeEnding(run);
        EXPECT_EQ(resultsOf(folder.results)["runs"][0]["file_mb"], megabytes) << size;
    }
}

TEST(RunCommand, TheWideSummaryAddsWhatTheReportsPrintedAfterTheEstimates)
{
    DriveFolder folder;
    const ProgramRun run = runBenchlog(
        folder, {"run", "--programs", "orvane", "--repeat", "1", "--size", "1", "--wide", "-o", folder.results});
    ASSERT_EQ(run.exitStatus, 0) << describeEnding(run);
    const std::string& out = run.standardOutput;
    const std::size_t estimates = out.find(" estimate             95 % interval  regime\n");
    const std::size_t printed = out.find("\n  what the reports printed:\n");
    ASSERT_NE(estimates, std::string::npos) << out;
    ASSERT_NE(printed, std::string::npos) << out;
    // The estimates have to come first, and the search for the second heading starts at the
    // printed part, so a heading of that form above it would not count.
    EXPECT_LT(estimates, printed) << out;
    EXPECT_NE(out.find(" median                 quartiles                  min..max  IQR%  regime\n", printed),
              std::string::npos)
        << out;
}

TEST(RunCommand, NamesThatAreNotUtf8AreRecorded)
{
    // A drive folder and benchlog's own folder named in Latin-1.
    DriveFolder folder;
    // The byte ff occurs nowhere in valid UTF-8, so copying the path into the JSON unchanged would
    // make the whole document unreadable.
    const std::string drives = folder.directory.path + "/drives-\xff";
    const std::string installed = folder.directory.path + "/b\xe9nchlog";
    std::filesystem::create_directories(drives + "/d");
    std::filesystem::create_directories(installed);
    // orvane is copied too, because benchlog starts the one beside itself; its recorded path then
    // contains the Latin-1 folder name.
    for (const char* program : {"benchlog", "orvane"})
        std::filesystem::copy_file(std::string(programDirectory) + "/" + program, installed + "/" + program);
    RunOptions options;
    options.arguments = {"run", "--programs", "orvane", "--repeat", "1", "--size", "1", "-o", folder.results};
    options.environment = {{"ORVANE_DRIVES", drives}};
    const ProgramRun run = runProgram(installed + "/benchlog", options);
    ASSERT_EQ(run.exitStatus, 0) << describeEnding(run);
    const json document = resultsOf(folder.results);
    ASSERT_TRUE(document.is_object()) << "valid JSON: " << readWholeFile(folder.results).substr(0, 200);
    // Each such byte is recorded as the Latin-1 character of that number in UTF-8: ff becomes c3
    // bf here, and e9 in the program's path below becomes c3 a9.
    EXPECT_EQ(document["machine"]["drive"]["directory"], folder.directory.path + "/drives-\xc3\xbf/d/");
    EXPECT_EQ(document["builds"][0]["path"], folder.directory.path + "/b\xc3\xa9nchlog/orvane");
    EXPECT_NE(run.standardOutput.find("orvane (1 run; page cache)"), std::string::npos) << run.standardOutput;
}

}  // namespace
