// benchlog plot end to end on orvane's own log, passes below what the report prints as a reader
// sees them, bad and hostile inputs, outputs that must not be lost or clobbered, and the help of
// both commands. The chart of a real run's results file is
// checked with that run (benchlog_run_test.cpp).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/program_search.h"
#include "results/tests/report_samples.h"
#include "testing/png_image.h"
#include "testing/program_builds.h"
#include "testing/chart_screenshot.h"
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
    EXPECT_EQ(legend, (std::set<std::string>{"ORVANE.LOG: orvane (D, 1 MB)", "ORVANE.LOG: orvane (D, 2 MB)"}));
}

TEST(PlotCommand, BadInputsAreUsageErrors)
{
    TestDirectory directory;
    writeWholeFile(directory.path + "/notes.txt", "no report in here\n");
    writeWholeFile(directory.path + "/no\x1b[2Jtes\n.txt", "no report in here\n");
    const std::string chart = directory.path + "/chart.svg";
    struct PlotCase {
        std::vector<std::string> arguments;
        const char* what;
    };
    const PlotCase cases[] = {
        {{"plot", directory.path + "/notes.txt", "-o", chart}, "a file without a report"},
        {{"plot", directory.path + "/no\x1b[2Jtes\n.txt", "-o", chart}, "a file without a report, named with control bytes"},
        {{"plot", directory.path + "/missing.log", "-o", chart}, "a file that is not there"},
        {{"plot", directory.path + "/notes.txt"}, "no output named"},
    };
    for (const PlotCase& row : cases) {
        const ProgramRun plotted = run("benchlog", row.arguments);
        EXPECT_EQ(plotted.exitStatus, 2) << row.what << "\n" << describeEnding(plotted);
        EXPECT_FALSE(plotted.standardError.empty()) << row.what;
        EXPECT_EQ(plotted.standardError.find('\x1b'), std::string::npos) << row.what << ": " << plotted.standardError;
        EXPECT_FALSE(std::filesystem::exists(chart)) << row.what;
    }
}

// A veskar report as veskar prints it, with its null loop's rate replaced by rate.
std::string veskarReportWithRate(const std::string& rate)
{
    std::string text = readWholeFile(std::string(BENCHLOG_FUZZ_DIRECTORY) + "/corpus/text/veskar_output.txt");
    const std::string printed = "2985074627";
    text.replace(text.find(printed), printed.size(), rate);
    return text;
}

// An orvane block of a file of fileMb megabytes whose first sequential write took 0.01 s.
std::string orvaneBlockOf(const std::string& fileMb)
{
    std::string text = readWholeFile(std::string(BENCHLOG_FUZZ_DIRECTORY) + "/corpus/text/log_block.txt");
    text.replace(text.find("for 1 MB"), 8, "for " + fileMb + " MB");
    const std::string writes = "Sequential Writes:     0.00";
    text.replace(text.find(writes), writes.size(), "Sequential Writes:     0.01");
    return text;
}

// A benchlog document of one veskar run whose null loop printed rate.
std::string documentWithVeskarRate(const std::string& rate)
{
    return R"({"format": "benchlog", "version": 1, "runs": [
{"program": "veskar", "source": "veskar", "block": 1, "line": 1, "figures": [
 {"figure": "null_loop", "printed": "0.067", "unit": "s"},
 {"figure": "null_loop", "printed": ")" + rate + R"(", "unit": "op/s"},
 {"figure": "integer", "printed": "3030303030", "unit": "op/s"}]}]}
)";
}

std::string resultsFileWith(const std::string& extras)
{
    return R"({"format": "benchlog", "version": 1, )" + extras + R"(, "runs": [
{"program": "veskar", "source": "veskar", "block": 1, "line": 1, "figures": [
 {"figure": "integer", "printed": "3030303030", "unit": "op/s"}]}]}
)";
}

// Inputs whose numbers or fields are at the edge of what a double or a document holds: each
// must give a chart, well-formed and in good time, or a clear refusal that leaves an existing
// chart as it was.
TEST(PlotCommand, InputsAtTheEdgesGiveAChartOrAClearRefusal)
{
    struct EdgeCase {
        const char* what;
        std::string input;
        int status;
    };
    const EdgeCase cases[] = {
        {"a veskar rate of 308 nines", veskarReportWithRate(std::string(308, '9')), 0},
        // orvane's %d never prints a size beyond a long long: the heading is damage, refused.
        {"an orvane file of 1 and 306 zeros MB", orvaneBlockOf(std::string("1").append(306, '0')), 2},
        {"an orvane file of 1 and 400 zeros MB", orvaneBlockOf(std::string("1").append(400, '0')), 2},
        {"a JSON rate of 1e308", documentWithVeskarRate(std::string("1").append(308, '0')), 0},
        {"a JSON rate of 1e-323", documentWithVeskarRate(std::string("0.").append(322, '0').append("1")), 0},
        {"a JSON rate of 1e-400", documentWithVeskarRate(std::string("0.").append(399, '0').append("1")), 0},
        {"a host without a start", resultsFileWith(R"("machine": {"host": "vm"})"), 0},
        {"a host with a short start", resultsFileWith(R"("started": "2026", "machine": {"host": "vm"}, "repeat": 2)"), 0},
        {"a host with a start of 16 bytes", resultsFileWith(R"("started": "2026-12-22T17:52", "machine": {"host": "vm"})"), 0},
    };
    for (const EdgeCase& row : cases) {
        TestDirectory directory;
        writeWholeFile(directory.path + "/input", row.input);
        const std::string chart = directory.path + "/chart.svg";
        writeWholeFile(chart, "the chart before\n");
        RunOptions options;
        options.arguments = {"plot", directory.path + "/input", "-o", chart};
        options.timeoutSeconds = 20;
        const ProgramRun plotted = runProgram(programIn("benchlog"), options);
        EXPECT_EQ(plotted.exitStatus, row.status) << row.what << "\n" << describeEnding(plotted);
        if (plotted.exitStatus == 0) {
            const XmlDocument document = parseXml(readWholeFile(chart));
            EXPECT_EQ(document.error, "") << row.what;
        } else {
            EXPECT_EQ(readWholeFile(chart), "the chart before\n") << row.what;
        }
    }
}

// Every text that reaches the chart from outside (the title, a file name, a host) may hold
// bytes that are not UTF-8 or characters XML does not allow; the chart stays well-formed and
// still shows the rest of the text.
TEST(PlotCommand, TextsThatAreNotXmlCharactersStillGiveAWellFormedChart)
{
    struct TextCase {
        const char* what;
        std::string title;
        std::string fileName;
        std::string host;
    };
    const TextCase cases[] = {
        {"a Latin-1 title", "Caf\xe9 results", "input", ""},
        {"a title with U+FFFE", "odd \xef\xbf\xbe title", "input", ""},
        {"a title with U+FFFF and a control character", "odd \xef\xbf\xbf\x01 title", "input", ""},
        {"a title with a lone surrogate", "odd \xed\xa0\x80 title", "input", ""},
        {"a title cut inside a character", "cut \xc3", "input", ""},
        {"a Latin-1 file name", "", "r\xe9sultats.log", ""},
        {"a long file name of two-byte characters", "", std::string(200, 'x') + "\xc3\xa9\xc3\xa9\xc3\xa9.log", ""},
        {"a long file name of three-byte characters", "", [] {
             std::string name;
             for (int i = 0; i < 60; ++i)
                 name += "\xe6\x97\xa5";
             return name;
         }(), ""},
        // JSON is UTF-8 (a Latin-1 host is no document at all), but its escapes reach any character.
        {"a host with U+FFFE, U+FFFF and a control character", "", "input", "h\\u00f6st \\uFFFE\\uffff\\u0001"},
    };
    for (const TextCase& row : cases) {
        TestDirectory directory;
        const std::string input = directory.path + "/" + row.fileName;
        writeWholeFile(input, row.host.empty() ? orvaneBlockOf("2")
                                               : resultsFileWith(R"("machine": {"host": ")" + row.host + R"("})"));
        const std::string chart = directory.path + "/chart.svg";
        std::vector<std::string> arguments = {"plot", input, "-o", chart};
        if (!row.title.empty())
            arguments.insert(arguments.end(), {"--title", row.title});
        const ProgramRun plotted = run("benchlog", arguments);
        ASSERT_EQ(plotted.exitStatus, 0) << row.what << "\n" << describeEnding(plotted);
        const XmlDocument document = parseXml(readWholeFile(chart));
        EXPECT_EQ(document.error, "") << row.what;
    }
}

// A writer on the other end of a FIFO: it waits for a reader to open it, writes text once and
// closes it. A reader that opens the FIFO a second time finds no writer and would wait for ever.
void writeOnceToFifo(const std::string& path, const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int fd = -1;
    while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
        fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd < 0)
        return;
    ::fcntl(fd, F_SETFL, 0);
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t wrote = ::write(fd, text.data() + at, text.size() - at);
        if (wrote <= 0)
            break;
        at += static_cast<std::size_t>(wrote);
    }
    ::close(fd);
}

TEST(PlotCommand, ReadsAFifoOnce)
{
    TestDirectory directory;
    const std::string fifo = directory.path + "/results";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& text : {orvaneBlockOf("2"), resultsFileWith(R"("machine": {"host": "vm"})")}) {
        std::thread writer(writeOnceToFifo, fifo, text);
        RunOptions options;
        options.arguments = {"plot", fifo, "-o", directory.path + "/chart.svg"};
        options.timeoutSeconds = 10;
        const ProgramRun plotted = runProgram(programIn("benchlog"), options);
        writer.join();
        EXPECT_EQ(plotted.exitStatus, 0) << text.substr(0, 20) << "\n" << describeEnding(plotted);
    }
}

// The chart never replaces one of its own inputs, and replaces an existing chart only with a
// complete new one.
TEST(PlotCommand, AnOutputThatIsAnInputOrCannotBeWrittenLosesNothing)
{
    TestDirectory directory;
    const std::string log = directory.path + "/ORVANE.LOG";
    writeWholeFile(log, orvaneBlockOf("2"));
    std::filesystem::create_directory(directory.path + "/sub");
    struct OutputCase {
        const char* what;
        std::string output;
        std::string says;
    };
    const OutputCase cases[] = {
        {"the input itself", log, "is also an input"},
        {"the input by another spelling", directory.path + "/sub/../ORVANE.LOG", "is also an input"},
        {"a full device", "/dev/full", "cannot write /dev/full"},
        {"a folder that is not there", directory.path + "/missing/chart.svg", "cannot write"},
        {"a folder named with control bytes", directory.path + "/mi\x1b[2Jss\ning/chart.svg",
         "cannot write " + directory.path + "/mi\\x1b[2Jss\\x0aing/chart.svg: "},
    };
    for (const OutputCase& row : cases) {
        const ProgramRun plotted = run("benchlog", {"plot", log, "-o", row.output});
        EXPECT_EQ(plotted.exitStatus, 2) << row.what << "\n" << describeEnding(plotted);
        EXPECT_NE(plotted.standardError.find(row.says), std::string::npos) << row.what << ": " << plotted.standardError;
        EXPECT_TRUE(readWholeFile(log) == orvaneBlockOf("2")) << row.what << ": the input was changed";
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left.size(), 2u) << "no temporary file is left beside the input";

    // The input read through standard input is an input as well.
    RunOptions piped;
    piped.arguments = {"plot", "-", "-o", log};
    piped.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" <\"" + log + "\""};
    const ProgramRun fromInput = runProgram(programIn("benchlog"), piped);
    EXPECT_EQ(fromInput.exitStatus, 2) << describeEnding(fromInput);
    EXPECT_NE(fromInput.standardError.find(log + " is also an input"), std::string::npos) << fromInput.standardError;
    EXPECT_TRUE(readWholeFile(log) == orvaneBlockOf("2")) << "standard input's file was replaced";

    // A file size limit below the chart's size: the write fails part-way, and the chart that was
    // there before stays whole, whether SIGXFSZ was ignored or left at its default as a shell's
    // ulimit -f leaves it.
    const std::string chart = directory.path + "/chart.svg";
    for (const bool fileSizeSignal : {false, true}) {
        SCOPED_TRACE(fileSizeSignal ? "SIGXFSZ at its default" : "SIGXFSZ ignored");
        writeWholeFile(chart, "the chart before\n");
        RunOptions options;
        options.arguments = {"plot", log, "-o", chart};
        options.fileSizeLimit = 4096;
        options.fileSizeSignal = fileSizeSignal;
        const ProgramRun limited = runProgram(programIn("benchlog"), options);
        EXPECT_EQ(limited.exitStatus, 2) << describeEnding(limited);
        EXPECT_NE(limited.standardError.find("cannot write " + chart + ": File too large"), std::string::npos)
            << limited.standardError;
        EXPECT_EQ(readWholeFile(chart), "the chart before\n");
        std::size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(directory.path))
            entries += entry.is_regular_file();
        EXPECT_EQ(entries, 2u) << "the log and the chart, and no temporary file";
    }
}

// -o at a symbolic link writes the file it names, as an editor saves through a link; the link
// stays a link. A dangling link gets the file it names made.
TEST(PlotCommand, AnOutputThatIsALinkWritesTheFileItNames)
{
    TestDirectory directory;
    const std::string log = directory.path + "/ORVANE.LOG";
    writeWholeFile(log, orvaneBlockOf("2"));
    const std::string link = directory.path + "/chart.svg";
    const std::string target = directory.path + "/charts/today.svg";
    std::filesystem::create_directory(directory.path + "/charts");
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "a dangling link" : "a link to the old chart");
        std::filesystem::remove(link);
        std::filesystem::remove(target);
        if (!dangling)
            writeWholeFile(target, "the old chart");
        std::filesystem::create_symlink("charts/today.svg", link);
        const ProgramRun plotted = run("benchlog", {"plot", log, "-o", link});
        ASSERT_EQ(plotted.exitStatus, 0) << describeEnding(plotted);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_NE(readWholeFile(target).find("<svg "), std::string::npos) << readWholeFile(target).substr(0, 100);
    }
}

// A title far too long for one line is drawn as a reader can see it: ink in the title band,
// none at its two edges, where a cut title would run off the page.
TEST(PlotCommand, ALongTitleIsFullyVisible)
{
    TestDirectory directory;
    const std::string log = directory.path + "/ORVANE.LOG";
    writeWholeFile(log, orvaneBlockOf("2"));
    std::string title;
    for (int i = 0; i < 12; ++i)
        title += "WWW MMM mmm www results of machine " + std::to_string(i) + " ";
    const std::string chart = directory.path + "/chart.svg";
    const ProgramRun plotted = run("benchlog", {"plot", log, "-o", chart, "--title", title});
    ASSERT_EQ(plotted.exitStatus, 0) << describeEnding(plotted);
    const PngImage image = screenshotOfChart(chart, directory.path);
    if (image.width == 0)
        return;
    ASSERT_EQ(image.width, 800);
    constexpr int titleBand = 42;
    constexpr int margin = 8;
    std::size_t inked = 0;
    for (int y = 0; y < titleBand; ++y)
        for (int x = 0; x < image.width; ++x) {
            const bool ink = image.pixels[static_cast<std::size_t>(y * image.width + x)] != 0xFFFFFF;
            inked += ink;
            if (x < margin || x >= image.width - margin) {
                ASSERT_FALSE(ink) << "the title reaches the page's edge at x " << x << ", y " << y;
            }
        }
    EXPECT_GT(inked, 2000u) << "the title is drawn";
}

// An orvane log whose sequential writes took 45 to 55 ms and every other pass 2 to 4 ms, printed
// by orvane's own writer: the writes are above what the report prints (0.01 s), the rest below.
std::string logOfSlowWrites()
{
    std::string text;
    for (int run = 0; run < 12; ++run) {
        PassTable table = uniformPassTable(0, 2);
        for (int step = 0; step < recordSizeStepCount; ++step)
            for (int kind = 0; kind < passKindCount; ++kind)
                table.slots[4 * step + kind].elapsedMs = kind == 0 ? 45 + (run + step) % 11 : 2 + (run + kind) % 3;
        text += diskBlockText(table, RunSettings{'d', 2, 1}, LocalTime{2026, 11, 22, 2, 13, 1, run}) +
                std::string(79, '=') + "\n";
    }
    return text;
}

// What a reader of the chart sees of passes below what the report prints: a labelled strip that
// names them and no point of them anywhere, least of all on an axis' floor; the passes above it
// have their plot; and Chromium draws the strip.
TEST(PlotCommand, PassesBelowWhatTheReportPrintsAreAStripNotPoints)
{
    TestDirectory directory;
    const std::string log = directory.path + "/ORVANE.LOG";
    writeWholeFile(log, logOfSlowWrites());
    const std::string chart = directory.path + "/chart.svg";
    const ProgramRun plotted = run("benchlog", {"plot", log, "-o", chart});
    ASSERT_EQ(plotted.exitStatus, 0) << describeEnding(plotted);
    const XmlDocument document = parseXml(readWholeFile(chart));
    ASSERT_EQ(document.error, "");
    std::string strip;
    std::vector<std::pair<double, double>> floors;  // each frame's bottom and its left edge
    int writes = 0;
    int totals = 0;
    for (const XmlElement* element : allElements(*document.root)) {
        if (element->attribute("class") == "below-print-strip")
            for (const auto& child : element->children)
                strip += child->text + " ";
        if (element->attribute("data-panel") != "orvane")
            continue;
        const std::string pass = element->attribute("data-pass");
        EXPECT_TRUE(pass.empty() || pass == "0") << "a point of pass " << pass << ", which the report prints as 0.00";
        writes += pass == "0";
        totals += pass.empty();
        EXPECT_FALSE(element->attribute("data-estimator").empty());
    }
    EXPECT_EQ(writes, 6) << "the sequential writes at every record size";
    EXPECT_EQ(totals, 6) << "the four passes together at every record size";
    EXPECT_NE(strip.find("Below what the report prints: Sequential reads, Random writes, Random reads, each under 0.03 s"),
              std::string::npos)
        << strip;

    const PngImage image = screenshotOfChart(chart, directory.path);
    if (image.width == 0)
        return;
    std::size_t stripPixels = 0;
    std::size_t seriesPixels = 0;
    for (std::uint32_t pixel : image.pixels) {
        stripPixels += pixel == 0xF3EEE2;
        seriesPixels += pixel == 0x0072B2;
    }
    EXPECT_GT(stripPixels, 5000u) << "the strip is drawn, a band across the panel";
    EXPECT_GT(seriesPixels, 200u) << "the series' lines, marks and intervals are drawn";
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
