// Every kind of page as headless Chromium shows it: made by the built benchlog (run --html, plot
// -o page.html, compare --html, fleet --html) from one real run of orvane, and the history page
// from hand-made records; each with names that are markup. Each page is opened with script on
// and off, in the light and the dark scheme; the hostile names address a listener of the test's
// that must hear nothing. The DOM must hold the answer, the figures and the verdicts, the hostile
// names as text and no element of theirs; the screenshots must be pages, not blanks, dark in
// the dark scheme. And the policy itself is shown to stop a load that escaping had missed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "results/page/history_page.h"
#include "results/page/html_page.h"
#include "results/report/document_reader.h"
#include "results/tests/page_samples.h"
#include "testing/loopback_listener.h"
#include "testing/page_browser.h"
#include "testing/program_builds.h"
#include "testing/program_runner.h"
#include "testing/test_directory.h"

namespace {

// A name that is a script, an element with an event handler, and a style sheet and an image
// that would each be fetched from the listener, were any of them ever markup.
std::string hostileName(int port)
{
    const std::string listener = "http://127.0.0.1:" + std::to_string(port);
    return "<script src=" + listener + "/s.js></script><img src=" + listener + "/i.png onerror=alert(1)><link rel=stylesheet href=" +
           listener + "/c.css>";
}

ProgramRun benchlog(const std::vector<std::string>& arguments, const std::string& drives = "")
{
    RunOptions options;
    options.arguments = arguments;
    if (!drives.empty())
        options.environment = {{"ORVANE_DRIVES", drives}};
    return runProgram(std::string(programDirectory) + "/benchlog", options);
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// How much of the image is not its most common colour: a blank page is none of it.
double shareNotBackground(const PngImage& image, std::uint32_t& background)
{
    std::map<std::uint32_t, std::size_t> counts;
    for (const std::uint32_t pixel : image.pixels)
        ++counts[pixel];
    std::size_t most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            most = count;
            background = colour;
        }
    return image.pixels.empty() ? 0.0 : 1.0 - static_cast<double>(most) / static_cast<double>(image.pixels.size());
}

double luminance(std::uint32_t colour)
{
    return 0.2126 * ((colour >> 16) & 0xff) + 0.7152 * ((colour >> 8) & 0xff) + 0.0722 * (colour & 0xff);
}

struct PageCheck {
    std::string path;
    std::string answer;                 // in the DOM's answer paragraph
    std::vector<std::string> holds;     // figures and verdicts, as the DOM serialises them
    std::string hostileAsText;          // the hostile name as the DOM serialises its text
};

// Opens the page in the four views; listener is the one its hostile names address.
void checkInEveryView(const PageCheck& check, const std::string& directory, LoopbackListener& listener)
{
    for (const bool javascript : {true, false})
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(check.path + (javascript ? " script on" : " script off") + (dark ? ", dark" : ", light"));
            const PageView view{javascript, dark, 1200, 900};
            const std::string dom = domOfPage(check.path, view);
            EXPECT_NE(dom.find("data-answer="), std::string::npos) << dom.substr(0, 2000);
            EXPECT_NE(dom.find(check.answer), std::string::npos) << check.answer;
            for (const std::string& part : check.holds)
                EXPECT_NE(dom.find(part), std::string::npos) << part;
            if (!check.hostileAsText.empty()) {
                EXPECT_NE(dom.find(check.hostileAsText), std::string::npos);
            }
            // No element but the page's own: one script, no image, style sheet link or handler.
            EXPECT_EQ(occurrences(dom, "<script"), 1u);
            EXPECT_EQ(dom.find("<img"), std::string::npos);
            EXPECT_EQ(dom.find("<link"), std::string::npos);
            // The script ran exactly where it may: it marks the page and makes the sort buttons.
            EXPECT_EQ(dom.find("<html lang=\"en\" class=\"js\">") != std::string::npos, javascript);
            EXPECT_EQ(dom.find("<button") != std::string::npos, javascript);
            std::string request;
            EXPECT_EQ(listener.connectionsMade(request), 0) << "the page asked for " << request;

            const PngImage shot = screenshotOfPage(check.path, directory, view);
            ASSERT_EQ(shot.width, 1200);
            std::uint32_t background = 0;
            EXPECT_GT(shareNotBackground(shot, background), 0.01) << "a blank page";
            // The page's own ground, at its top left corner: a large chart is drawn on a light
            // panel in either scheme, so the commonest colour need not be the page's.
            const std::uint32_t ground = shot.pixels.front();
            if (dark) {
                EXPECT_LT(luminance(ground), 60) << std::hex << ground;
            } else {
                EXPECT_GT(luminance(ground), 200) << std::hex << ground;
            }
            // The answer's panel in the page's own colour: the style sheet was let in by its hash.
            const std::uint32_t panel = dark ? 0x222833 : 0xEEF2F8;
            EXPECT_GT(std::count(shot.pixels.begin(), shot.pixels.end(), panel), 1000) << "no panel of the style sheet";
        }
}

// One real run of orvane for every test here, with its own page.
class PageInBrowser : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        base = new TestDirectory;
        std::filesystem::create_directory(base->path + "/d");
        const ProgramRun ran = benchlog({"run", "--programs", "orvane", "--size", "1", "--repeat", "6", "-o",
                                         base->path + "/real.json", "--html", base->path + "/real.html"},
                                        base->path);
        ASSERT_EQ(ran.exitStatus, 0) << describeEnding(ran) << ran.standardError;
        real = new JsonValue(JsonValue::parse(readWholeFile(base->path + "/real.json")));
        summary = new std::string(ran.standardOutput);
    }
    static void TearDownTestSuite()
    {
        delete summary;
        delete real;
        delete base;
    }
    void SetUp() override
    {
        if (chromiumForTests().empty())
            GTEST_SKIP() << "chromium is not installed";
    }

    static TestDirectory* base;
    static JsonValue* real;
    static std::string* summary;  // what run printed
};
TestDirectory* PageInBrowser::base = nullptr;
JsonValue* PageInBrowser::real = nullptr;
std::string* PageInBrowser::summary = nullptr;

// The page and the terminal are the same tables: every row run printed, each of its cells in
// the page's row for the figure, in the order printed.
TEST_F(PageInBrowser, TheRunPageHoldsEveryRowTheSummaryPrinted)
{
    const std::string page = readWholeFile(base->path + "/real.html");
    std::istringstream lines(*summary);
    int rows = 0;
    const auto trimmed = [](std::string text) {
        text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    };
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  ", 0) != 0 || line.find("..") == std::string::npos || line.size() < 76)
            continue;
        // The summary's columns: figure, size, unit, n, estimate, interval, regime.
        const std::vector<std::string> cells = {trimmed(line.substr(2, 18)),  trimmed(line.substr(21, 5)),
                                                trimmed(line.substr(27, 5)),  trimmed(line.substr(33, 3)),
                                                trimmed(line.substr(37, 12)), trimmed(line.substr(50, 25)),
                                                trimmed(line.substr(75))};
        if (cells[0] == "figure")
            continue;
        ++rows;
        // The figure's row among the rows of its name: the one of its size and unit.
        const std::string size = cells[1].empty() ? std::string("<td class=\"num\"></td>")
                                                  : "<td class=\"num\" data-value=\"" + cells[1] + "\">" + cells[1] + "</td>";
        const auto rowHolds = [&](std::size_t start) {
            const std::string row = page.substr(start, page.find("</tr>", start) - start);
            return row.find("</th>" + size + "<td>" + cells[2] + "</td>") != std::string::npos;
        };
        std::size_t at = page.find("<th scope=\"row\">" + cells[0] + "</th>");
        while (at != std::string::npos && !rowHolds(at))
            at = page.find("<th scope=\"row\">" + cells[0] + "</th>", at + 1);
        ASSERT_NE(at, std::string::npos) << line;
        const std::size_t rowEnd = page.find("</tr>", at);
        for (const std::string& cell : cells) {
            const std::size_t found = cell.empty() ? at : page.find(">" + cell + "<", at);
            ASSERT_LT(found, rowEnd) << "'" << cell << "' of " << line;
            at = found;
        }
    }
    EXPECT_GE(rows, 30) << *summary;
}

TEST_F(PageInBrowser, RunPagesOfRunAndPlotReadInEveryViewAndLoadNothing)
{
    TestDirectory directory;
    // The page run wrote.
    LoopbackListener names;
    ASSERT_EQ(names.failure, "");
    checkInEveryView({base->path + "/real.html", "orvane, 6 runs", {"size_total", "95 % interval", "bound"}, ""},
                     directory.path, names);
    // plot's page of the same results under a hostile host and build path.
    JsonValue document = *real;
    document["machine"]["host"] = hostileName(names.port);
    document["builds"][0]["path"] = hostileName(names.port);
    const std::string hostile = directory.path + "/hostile.json";
    writeWholeFile(hostile, document.dump(1));
    const std::string page = directory.path + "/hostile.html";
    const ProgramRun plotted = benchlog({"plot", hostile, "-o", page});
    ASSERT_EQ(plotted.exitStatus, 0) << plotted.standardError;
    checkInEveryView({page, "6 runs from", {"size_total", "page cache"}, "&lt;img src=http://127.0.0.1:"}, directory.path,
                     names);
}

TEST_F(PageInBrowser, ComparePageShowsEachVerdictInEveryView)
{
    TestDirectory directory;
    JsonValue document = *real;
    LoopbackListener names;
    ASSERT_EQ(names.failure, "");
    // The same runs under a hostile build name on both sides, chosen by that name.
    for (JsonValue& run : document["runs"])
        run["build"] = hostileName(names.port);
    const std::string side = directory.path + "/side.json";
    writeWholeFile(side, document.dump(1));
    const std::string page = directory.path + "/compare.html";
    const ProgramRun compared = benchlog({"compare", "--html", page, "--base-build", hostileName(names.port),
                                          "--new-build", hostileName(names.port), side, side});
    ASSERT_EQ(compared.exitStatus, 0) << compared.standardError;
    checkInEveryView({page, "No figure of NEW is slower than BASE", {"same (&lt;", "data-verdict=", "forest-title"},
                      "&lt;img src=http://127.0.0.1:"},
                     directory.path, names);
}

TEST_F(PageInBrowser, FleetPageNamesTheNodeOffFirstInEveryView)
{
    TestDirectory directory;
    LoopbackListener names;
    std::vector<std::string> files;
    for (int n = 0; n < 6; ++n) {
        JsonValue document = *real;
        const bool slow = n == 3;
        const std::string name = std::string("n").append(std::to_string(n));
        document["machine"]["host"] = slow ? hostileName(names.port) : name;
        document["machine"]["drive"]["mount_options"] = slow ? "rw,sync" : "rw,relatime";
        for (JsonValue& entry : document["statistics"])
            for (const char* key : {"estimate", "ci_low", "ci_high"})
                if (slow && entry.contains(key) && entry[key].is_number() && entry["unit"] == "s")
                    entry[key] = entry[key].get<double>() * 5;
        files.push_back(directory.path + "/" + name + ".json");
        writeWholeFile(files.back(), document.dump(1));
    }
    const std::string page = directory.path + "/fleet.html";
    std::vector<std::string> arguments = {"fleet", "--html", page};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const ProgramRun judged = benchlog(arguments);
    ASSERT_EQ(judged.exitStatus, 1) << judged.standardError;
    checkInEveryView({page, "1 of 6 nodes are off", {"drive.mount_options rw,sync (others: rw,relatime)", "outlier"},
                      "&lt;img src=http://127.0.0.1:"},
                     directory.path, names);
}

TEST_F(PageInBrowser, HistoryPageNamesItsChangePointsInEveryView)
{
    TestDirectory directory;
    LoopbackListener names;
    const SampleHistory history = sampleHistory(hostileName(names.port));
    const std::string page = directory.path + "/history.html";
    writeWholeFile(page, historyPage(history.series, history.checks, "history"));
    checkInEveryView({page, "1 of 2 series got slower", {"Change point: +12.0 %", "from session 4"},
                      "&lt;img src=http://127.0.0.1:"},
                     directory.path, names);
}

// Were a name ever written as markup, the policy alone must keep the page from loading it; and
// the same page without the policy does load it, so the listener is seen to hear a request.
TEST_F(PageInBrowser, ThePolicyStopsALoadThatEscapingMissed)
{
    TestDirectory directory;
    LoopbackListener listener;
    ASSERT_EQ(listener.failure, "");
    const std::string injected = "<img src=\"http://127.0.0.1:" + std::to_string(listener.port) + "/leak.png\">";
    std::string page = readWholeFile(base->path + "/real.html");
    page.insert(page.find("<main>"), injected);
    writeWholeFile(directory.path + "/with-policy.html", page);
    const std::size_t policy = page.find("<meta http-equiv=\"Content-Security-Policy\"");
    ASSERT_NE(policy, std::string::npos);
    std::string open = page;
    open.erase(policy, page.find('>', policy) + 1 - policy);
    writeWholeFile(directory.path + "/without-policy.html", open);

    std::string request;
    domOfPage(directory.path + "/with-policy.html", {true, false, 800, 600});
    EXPECT_EQ(listener.connectionsMade(request), 0) << request;
    domOfPage(directory.path + "/without-policy.html", {true, false, 800, 600});
    EXPECT_GE(listener.connectionsMade(request), 1);
    EXPECT_NE(request.find("leak.png"), std::string::npos) << request;
}

}  // namespace

namespace {

// The page options as a hostile user tries them, without a browser: every output that would
// replace an input or another output is refused with status 2 and the input left as it was; an
// output that cannot take the page, and an input that is no results file, are said so.
struct PageCommandCase {
    const char* name;
    std::vector<std::string> arguments;  // INPUT, LOG and PAGE stand for the fixture's files
    int status;
    const char* message;  // in standard error; "" for none
};

TEST(PageCommands, RefuseAnOutputThatIsAnInputAndSayWhatFailed)
{
    const std::vector<PageCommandCase> cases = {
        {"plot's page over its input", {"plot", "PAGE", "-o", "PAGE"}, 2, "is also an input; the page would replace it"},
        {"compare's page over BASE", {"compare", "--html", "INPUT", "INPUT", "INPUT"}, 2, "(--html) is also an input"},
        {"fleet's page over a node", {"fleet", "--html", "INPUT", "INPUT"}, 2, "(--html) is also an input"},
        {"fleet's page over its chart", {"fleet", "--html", "OUT", "--plot", "OUT", "INPUT"}, 2, "another output"},
        {"run's page over its results", {"run", "--programs", "orvane", "-o", "OUT", "--html", "OUT"}, 2,
         "names the results file"},
        {"plot's page to a full device", {"plot", "INPUT", "-o", "FULL.html"}, 2, "cannot write"},
        {"compare's page to a full device", {"compare", "--html", "/dev/full", "INPUT", "INPUT"}, 2, "cannot write"},
        {"a log is no results file", {"plot", "LOG", "-o", "OUT.html"}, 2, "a page is made of results files of benchlog run"},
    };
    TestDirectory directory;
    const std::string input = directory.path + "/results.json";
    const std::string pageInput = directory.path + "/results.html";
    const std::string log = directory.path + "/orvane.log";
    writeWholeFile(input, sampleResultsText("vm"));
    writeWholeFile(pageInput, sampleResultsText("vm"));
    writeWholeFile(log, "not a report\n");
    // A page's name that is the full device: plot tells a page by its name.
    std::filesystem::create_symlink("/dev/full", directory.path + "/full.html");
    for (const PageCommandCase& row : cases) {
        std::vector<std::string> arguments;
        for (const std::string& argument : row.arguments)
            arguments.push_back(argument == "INPUT"     ? input
                                : argument == "PAGE"    ? pageInput
                                : argument == "LOG"     ? log
                                : argument == "OUT"     ? directory.path + "/out"
                                : argument == "OUT.html" ? directory.path + "/out.html"
                                : argument == "FULL.html" ? directory.path + "/full.html"
                                                        : argument);
        const ProgramRun ran = benchlog(arguments, directory.path);
        EXPECT_EQ(ran.exitStatus, row.status) << row.name << "\n" << ran.standardError;
        EXPECT_NE(ran.standardError.find(row.message), std::string::npos) << row.name << "\n" << ran.standardError;
        EXPECT_EQ(readWholeFile(input), sampleResultsText("vm")) << row.name;
        EXPECT_EQ(readWholeFile(pageInput), sampleResultsText("vm")) << row.name;
    }
    EXPECT_FALSE(std::filesystem::exists(directory.path + "/out.html"));
    EXPECT_FALSE(std::filesystem::exists(directory.path + "/out"));
}

TEST(PageCommands, PlotsPageOfStandardInputReadsItOnce)
{
    TestDirectory directory;
    RunOptions options;
    options.arguments = {"plot", "-", "-o", directory.path + "/page.html", "--title", "from a pipe"};
    options.standardInput = sampleResultsText("piped-host");
    const ProgramRun ran = runProgram(std::string(programDirectory) + "/benchlog", options);
    ASSERT_EQ(ran.exitStatus, 0) << ran.standardError;
    const std::string page = readWholeFile(directory.path + "/page.html");
    EXPECT_NE(page.find("<title>from a pipe</title>"), std::string::npos);
    EXPECT_NE(page.find("piped-host: orvane, 6 runs"), std::string::npos);
    EXPECT_NE(page.find("0.003791..0.004875"), std::string::npos);
}

}  // namespace
