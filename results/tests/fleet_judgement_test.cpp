// The fleet's judgement on small fleets of known make-up: the node that is off and only it,
// classes never ranked against each other, bounds judged by their limits, nodes without results
// listed and never dropped, the facts that set a node apart, and reference bands written,
// read back and refused for another class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "results/analysis/fleet_judgement.h"
#include "results/analysis/fleet_reference.h"
#include "results/report/figure_catalogue.h"
#include "results/report/results_file_scan.h"

namespace {

struct NodeMakeup {
    std::string name;
    double factor = 1.0;         // every estimate times this
    double halfWidth = 0.01;     // the interval's half-width as a share of the estimate
    std::string processor = "Alpha 9";
    std::string mountOptions = "rw,relatime";
    bool bound = false;          // the figures as bounds: limits only
    bool openAbove = false;      // a bound with no upper limit ("at least": a rate whose span may be 0 s)
    int failedRuns = 0;
    bool withoutTotal = false;   // no "total" entry in its statistics
    bool dead = false;           // every run failed: no statistics, no file size
    std::string program = "orvane";
    std::string fileSystem = "ext4";
    std::string compiler = "g++ 12";
    std::string programPath;     // empty: /opt/bench/ and the program's name
    std::vector<std::pair<std::string, std::string>> textFacts;  // more machine facts
    std::vector<std::pair<std::string, double>> numberFacts;
    std::string damage;          // "inverted", "older layout", "negative": the total entry so
    bool rateBelowClock = false;  // a rate entry whose every run printed n/a (n 0, missing 5)
    bool rateMeasured = false;    // the same rate with an estimate
};

ScannedStatistic entry(const char* figure, const char* recordSize, double value, const NodeMakeup& makeup)
{
    ScannedStatistic statistic;
    statistic.build = makeup.program;
    statistic.program = makeup.program;
    statistic.figure = figure;
    statistic.recordSize = recordSize;
    statistic.unit = "s";
    statistic.kind = findFigureKind(*programNamed(makeup.program), figure, recordSize, "s");  // as the scanner finds it
    statistic.n = 5;
    statistic.estimator = makeup.bound ? "bound" : "mean_ticks";
    const double estimate = value * makeup.factor;
    if (!makeup.bound)
        statistic.estimate = estimate;
    statistic.ciLow = estimate * (1 - makeup.halfWidth);
    if (!makeup.openAbove)
        statistic.ciHigh = estimate * (1 + makeup.halfWidth);
    if (std::string(figure) != "total" || makeup.damage.empty())
        return statistic;
    if (makeup.damage == "inverted")
        std::swap(statistic.ciLow, statistic.ciHigh);
    if (makeup.damage == "older layout") {
        statistic.estimator.clear();
        statistic.estimate.reset();
    }
    if (makeup.damage == "negative") {
        statistic.estimate = -estimate;
        statistic.ciLow = -estimate * 1.01;
        statistic.ciHigh = -estimate * 0.99;
    }
    return statistic;
}

FleetNode node(const NodeMakeup& makeup)
{
    ScannedResults results;
    const auto text = [](const char* path, const std::string& value) {
        ScannedFact fact;
        fact.path = path;
        fact.value = value;
        fact.isString = true;
        fact.inArray = std::string(path).find(".0.") != std::string::npos;  // an array's element, as scanned
        return fact;
    };
    const auto number = [](const char* path, double value) {
        ScannedFact fact;
        fact.path = path;
        fact.value = std::to_string(static_cast<long long>(value));
        fact.isNumber = true;
        fact.number = value;
        return fact;
    };
    results.machine = {text("host", makeup.name),
                       text("kernel", "6.1"),
                       text("processor", makeup.processor),
                       number("logical_processors", 8),
                       number("memory_bytes", 16.0 * (1LL << 30)),
                       number("available_memory_bytes", 12.0 * (1LL << 30)),
                       text("clock_source", "tsc"),
                       text("drive.directory", "/local/" + makeup.name),
                       text("drive.file_system", makeup.fileSystem),
                       text("drive.mount_options", makeup.mountOptions)};
    for (const auto& [path, value] : makeup.textFacts)
        results.machine.push_back(text(path.c_str(), value));
    for (const auto& [path, value] : makeup.numberFacts)
        results.machine.push_back(number(path.c_str(), value));
    BuildFlags build;
    build.build = makeup.program;
    build.flags = "-O2";
    build.compiler = makeup.compiler;
    build.path = makeup.programPath.empty() ? "/opt/bench/" + makeup.program : makeup.programPath;
    results.builds.push_back(build);
    results.hasStatistics = true;
    const bool veskar = makeup.program == "veskar";
    if (!makeup.dead) {
        results.statistics.push_back(entry(veskar ? "integer" : "seq_write", veskar ? "" : "4096", 0.5, makeup));
        if (!makeup.withoutTotal)
            results.statistics.push_back(entry("total", "", 2.0, makeup));
        if (makeup.rateBelowClock || makeup.rateMeasured) {
            ScannedStatistic rate = entry("size_rate", "16384", 15e6, makeup);
            rate.unit = "KB/s";
            rate.kind = findFigureKind(Program::Orvane, "size_rate", "16384", "KB/s");
            if (makeup.rateBelowClock) {
                rate.n = 0;
                rate.missing = 5;
                rate.estimator.clear();
                rate.estimate.reset();
                rate.ciLow.reset();
                rate.ciHigh.reset();
            }
            results.statistics.push_back(rate);
        }
    }
    ScannedRuns runs;
    runs.build = makeup.program;
    runs.program = makeup.program;
    runs.runs = 5 + makeup.failedRuns;
    runs.failed = makeup.dead ? runs.runs : makeup.failedRuns;
    if (!makeup.dead && !veskar)
        runs.fileMb = "1";
    results.runs.push_back(runs);
    return fleetNodeFrom(makeup.name + ".json", std::move(results));
}

std::vector<FleetNode> fleetOf(const std::vector<NodeMakeup>& makeups)
{
    std::vector<FleetNode> nodes;
    for (const NodeMakeup& makeup : makeups)
        nodes.push_back(node(makeup));
    return nodes;
}

std::vector<NodeMakeup> similarNodes(int count, const std::string& prefix = "n", const std::string& processor = "Alpha 9")
{
    std::vector<NodeMakeup> makeups;
    for (int i = 0; i < count; ++i) {
        NodeMakeup makeup;
        makeup.name = prefix + std::to_string(i);
        makeup.factor = 1 + 0.004 * (i % 5 - 2);
        makeup.processor = processor;
        makeups.push_back(makeup);
    }
    return makeups;
}

// The verdicts of a node, by figure name.
std::vector<std::pair<std::string, FleetVerdict>> verdictsOf(const FleetJudgement& judgement,
                                                             const std::vector<FleetNode>& nodes, const std::string& name)
{
    std::vector<std::pair<std::string, FleetVerdict>> verdicts;
    for (const FleetRow& row : judgement.rows) {
        const ClassReport& report = judgement.classes[static_cast<std::size_t>(row.classIndex)];
        const int n = report.members[static_cast<std::size_t>(row.member)].node;
        if (nodes[static_cast<std::size_t>(n)].name == name)
            verdicts.emplace_back(row.figure < 0 ? std::string() : figureName(report.figures[static_cast<std::size_t>(row.figure)].name), row.verdict);
    }
    return verdicts;
}

std::vector<std::string> namesWith(const FleetJudgement& judgement, const std::vector<FleetNode>& nodes,
                                   FleetVerdict verdict)
{
    std::vector<std::string> names;
    for (const FleetRow& row : judgement.rows)
        if (row.verdict == verdict) {
            const ClassReport& report = judgement.classes[static_cast<std::size_t>(row.classIndex)];
            names.push_back(nodes[static_cast<std::size_t>(report.members[static_cast<std::size_t>(row.member)].node)].name);
        }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

struct OffCase {
    const char* row;
    NodeMakeup odd;
    std::vector<std::string> outliers;
};

TEST(FleetJudgement, FlagsOnlyTheNodeWhoseWholeIntervalClearsTheBand)
{
    const auto odd = [](double factor, double halfWidth, bool bound = false) {
        NodeMakeup makeup;
        makeup.name = "odd";
        makeup.factor = factor;
        makeup.halfWidth = halfWidth;
        makeup.bound = bound;
        return makeup;
    };
    const OffCase cases[] = {
        {"20 % slow, a narrow interval", odd(1.2, 0.01), {"odd"}},
        {"20 % fast is off too", odd(0.8, 0.01), {"odd"}},
        {"20 % slow, but its own interval reaches the band", odd(1.2, 0.2), {}},
        {"3 % slow: under the threshold", odd(1.03, 0.001), {}},
        {"a bound whose limits reach the band", odd(1.0, 0.5, true), {}},
        {"a bound whose limits lie far above", odd(2.0, 0.2, true), {"odd"}},
    };
    for (const OffCase& row : cases) {
        std::vector<NodeMakeup> makeups = similarNodes(7);
        makeups.push_back(row.odd);
        const std::vector<FleetNode> nodes = fleetOf(makeups);
        const FleetJudgement judgement = judgeFleet(nodes, FleetRule{});
        EXPECT_EQ(namesWith(judgement, nodes, FleetVerdict::Outlier), row.outliers) << row.row;
        EXPECT_EQ(anyNodeOff(judgement), !row.outliers.empty()) << row.row;
        if (!row.outliers.empty()) {
            EXPECT_EQ(judgement.rows.front().verdict, FleetVerdict::Outlier) << row.row << ": outliers first";
        }
    }
}

// The slow disk's case: on the other nodes a pass is too short for the clock (a bound), on the
// slow node it lasts long enough to be counted (an estimate). The one estimate must not be the
// centre, or the slow node would be within and every other node off.
TEST(FleetJudgement, ASlowNodeAmongBoundsIsTheOutlier)
{
    std::vector<NodeMakeup> makeups = similarNodes(3);
    for (NodeMakeup& makeup : makeups) {
        makeup.bound = true;
        makeup.halfWidth = 0.9;
    }
    NodeMakeup slow;
    slow.name = "slow";
    slow.factor = 50;
    makeups.push_back(slow);
    const std::vector<FleetNode> nodes = fleetOf(makeups);
    const FleetJudgement judgement = judgeFleet(nodes, FleetRule{});
    EXPECT_EQ(namesWith(judgement, nodes, FleetVerdict::Outlier), std::vector<std::string>{"slow"});
}

// The slow disk's case for a rate: on the fast nodes a record size's span may have been 0 s, so
// their rate is known only from below ("at least"), and the slow node alone has both limits.
// Those nodes still lie above it: the slow node must not be the centre that puts the three fast
// ones off. With most of the nodes open above, the middle of the fleet is not known, and the
// figure is not judged; with most of them bounded, the open node stands above the rest.
TEST(FleetJudgement, NodesKnownOnlyFromBelowStillCountInTheCentre)
{
    const auto openNode = [](const std::string& name, double factor) {
        NodeMakeup makeup;
        makeup.name = name;
        makeup.factor = factor;
        makeup.bound = true;
        makeup.openAbove = true;
        return makeup;
    };
    NodeMakeup slow;
    slow.name = "slow";
    slow.factor = 0.2;
    const std::vector<FleetNode> mostlyOpen =
        fleetOf({openNode("n1", 1.0), openNode("n2", 1.1), openNode("n3", 0.9), slow});
    const FleetJudgement unknownMiddle = judgeFleet(mostlyOpen, FleetRule{});
    EXPECT_EQ(namesWith(unknownMiddle, mostlyOpen, FleetVerdict::Outlier), std::vector<std::string>{});

    std::vector<NodeMakeup> makeups = similarNodes(5);
    makeups.push_back(openNode("fast", 3.0));
    const std::vector<FleetNode> mostlyBounded = fleetOf(makeups);
    EXPECT_EQ(namesWith(judgeFleet(mostlyBounded, FleetRule{}), mostlyBounded, FleetVerdict::Outlier),
              std::vector<std::string>{"fast"});
}

// Two nodes are never told apart, as the table says, even where the band's arithmetic
// underflows (figures of one and two steps above 0: 5e-324 and 1e-323 seconds).
TEST(FleetJudgement, TwoNodesAreNeverToldApart)
{
    for (const double scale : {1.0, 5e-324 / 0.5}) {
        NodeMakeup first;
        first.name = "a";
        first.factor = scale;
        first.halfWidth = 0;
        NodeMakeup second = first;
        second.name = "b";
        second.factor = 2 * scale;
        const std::vector<FleetNode> nodes = fleetOf({first, second});
        EXPECT_EQ(namesWith(judgeFleet(nodes, FleetRule{}), nodes, FleetVerdict::Outlier), std::vector<std::string>{})
            << scale;
    }
}

TEST(FleetJudgement, NamesTheFactsInWhichTheOutlierDiffersFromItsClass)
{
    std::vector<NodeMakeup> makeups = similarNodes(5);
    makeups[2].factor = 3;
    makeups[2].mountOptions = "rw,sync";
    const std::vector<FleetNode> nodes = fleetOf(makeups);
    const FleetJudgement judgement = judgeFleet(nodes, FleetRule{});
    ASSERT_EQ(judgement.classes.size(), 1u);
    const ClassMember& member = judgement.classes[0].members[2];
    ASSERT_EQ(member.differences.size(), 1u);
    EXPECT_EQ(member.differences[0].fact, "drive.mount_options");
    EXPECT_EQ(member.differences[0].value, "rw,sync");
    EXPECT_EQ(member.differences[0].others, "rw,relatime");
    EXPECT_TRUE(judgement.classes[0].members[0].differences.empty());
}

TEST(FleetJudgement, RanksClassByClassNeverAcross)
{
    std::vector<NodeMakeup> makeups = similarNodes(4, "a", "Alpha 9");
    for (NodeMakeup makeup : similarNodes(4, "b", "Beta 2")) {
        makeup.factor *= 2;  // another processor, twice as slow: its own class, no outlier
        makeups.push_back(makeup);
    }
    const std::vector<FleetNode> nodes = fleetOf(makeups);
    const FleetJudgement judgement = judgeFleet(nodes, FleetRule{});
    ASSERT_EQ(judgement.classes.size(), 2u);
    EXPECT_EQ(judgement.classes[0].members.size(), 4u);
    EXPECT_EQ(judgement.classes[1].key.machine.processor, "Beta 2");
    EXPECT_FALSE(anyNodeOff(judgement));
}

// Which way is better is the catalogue's word for the very figure the results file names: veskar
// names a test's seconds and its rate alike, and its rate, like every rate, is better higher.
TEST(FleetJudgement, EachFigureIsBetterTheWayItsCatalogueEntrySays)
{
    const auto statistic = [](const char* program, const char* figure, const char* recordSize, const char* unit) {
        return JsonValue{{"build", program}, {"program", program}, {"figure", figure},
                         {"record_size", *recordSize ? JsonValue(std::stoi(recordSize)) : JsonValue(nullptr)},
                         {"unit", unit}, {"n", 5}, {"estimate", 1.0}, {"ci_low", 0.9}, {"ci_high", 1.1},
                         {"estimator", "mean_ticks"}};
    };
    const struct {
        const char* program;
        const char* figure;
        const char* recordSize;
        const char* unit;
        bool lowerIsBetter;
    } rows[] = {
        {"veskar", "null_loop", "", "s", true},         {"veskar", "null_loop", "", "op/s", false},
        {"veskar", "copy_array", "", "B/s", false},     {"veskar", "calibration", "", "count", false},
        {"orvane", "seq_write", "512", "s", true},      {"orvane", "size_rate", "512", "KB/s", false},
        {"veskar", "invented", "", "s", true},          {"veskar", "invented", "", "op/s", false},
    };
    JsonValue statistics = JsonValue::array();
    for (const auto& row : rows)
        statistics.push_back(statistic(row.program, row.figure, row.recordSize, row.unit));
    const JsonValue document = {{"format", "benchlog"}, {"version", 1}, {"generator", "benchlog run"},
                                {"machine", {{"host", "n1"}}}, {"runs", JsonValue::array()},
                                {"statistics", statistics}};
    const std::string text = document.dump();
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    ScannedResults results;
    std::string problem;
    ASSERT_TRUE(scanResultsFile(file, results, problem)) << problem;
    std::fclose(file);
    const FleetJudgement judgement = judgeFleet({fleetNodeFrom("n1.json", std::move(results))}, FleetRule{});
    for (const auto& row : rows) {
        bool found = false;
        for (const ClassReport& report : judgement.classes)
            for (const ClassFigure& figure : report.figures)
                if (report.key.program == row.program && figureName(figure.name) == row.figure &&
                    figureRecordSize(figure.name) == row.recordSize && figureUnit(figure.name) == row.unit) {
                    found = true;
                    EXPECT_EQ(figure.name.kind == nullptr, std::string(row.figure) == "invented") << row.figure;
                    EXPECT_EQ(figureLowerIsBetter(figure.name), row.lowerIsBetter) << row.program << " " << row.figure << " " << row.unit;
                }
        EXPECT_TRUE(found) << row.program << " " << row.figure << " " << row.unit;
    }
}

TEST(FleetJudgement, ListsNodesWithoutResultsAndFailedRuns)
{
    std::vector<NodeMakeup> makeups = similarNodes(4);
    makeups[1].withoutTotal = true;
    makeups[3].failedRuns = 2;
    const std::vector<FleetNode> nodes = fleetOf(makeups);
    const FleetJudgement judgement = judgeFleet(nodes, FleetRule{});
    const auto verdicts = verdictsOf(judgement, nodes, "n1");
    ASSERT_EQ(verdicts.size(), 2u) << "every figure of the class, the missing one included";
    EXPECT_EQ(verdicts.front(), std::make_pair(std::string("total"), FleetVerdict::NoResult)) << "listed before within";
    EXPECT_EQ(judgement.classes[0].members[3].failedRuns, 2);
    EXPECT_TRUE(anyNodeOff(judgement)) << "a failed run fails the gate";
}

// What a node brings that is not a figure decides whether the fleet passed: status 0 (anyNodeOff
// false) only when every node was judged and within.
struct StatusCase {
    const char* row;
    std::vector<NodeMakeup> makeups;
    bool off;
    std::vector<std::string> withoutResult;  // nodes with a no_result row
};

TEST(FleetJudgement, OnlyEveryNodeJudgedAndWithinPasses)
{
    const auto damaged = [](const std::string& damage) {
        std::vector<NodeMakeup> makeups = similarNodes(4);
        makeups[3].damage = damage;
        return makeups;
    };
    const auto alone = [] {
        std::vector<NodeMakeup> makeups = similarNodes(1);
        return makeups;
    };
    std::vector<NodeMakeup> dead = similarNodes(4);
    dead[2].dead = true;
    std::vector<NodeMakeup> allOlder = similarNodes(4);
    for (NodeMakeup& makeup : allOlder) {
        makeup.damage = "older layout";
        makeup.withoutTotal = false;
    }
    // A 1 MB file's largest records on a fast machine: half the nodes read every span as 0 ms.
    std::vector<NodeMakeup> belowClock = similarNodes(4);
    for (std::size_t n = 0; n < belowClock.size(); ++n) {
        belowClock[n].rateBelowClock = n % 2 == 0;
        belowClock[n].rateMeasured = n % 2 == 1;
    }
    const StatusCase cases[] = {
        {"four even nodes", similarNodes(4), false, {}},
        {"a rate read below the clock in every run of two nodes", belowClock, false, {}},
        {"an inverted interval", damaged("inverted"), true, {"n3"}},
        {"a file of the older layout (no estimate)", damaged("older layout"), true, {"n3"}},
        // Damaged on every node is still given: never dropped as a figure no node gave.
        {"every node's total of the older layout", allOlder, true, {"n0", "n1", "n2", "n3"}},
        {"negative seconds", damaged("negative"), true, {"n3"}},
        {"a node whose every run failed", dead, true, {"n2"}},
        {"one node alone: not judged", alone(), true, {}},
    };
    for (const StatusCase& row : cases) {
        const std::vector<FleetNode> nodes = fleetOf(row.makeups);
        const FleetJudgement judgement = judgeFleet(nodes, FleetRule{});
        EXPECT_EQ(anyNodeOff(judgement), row.off) << row.row;
        EXPECT_EQ(namesWith(judgement, nodes, FleetVerdict::NoResult), row.withoutResult) << row.row;
        EXPECT_TRUE(namesWith(judgement, nodes, FleetVerdict::Outlier).empty()) << row.row << ": damage is never ranked";
        EXPECT_EQ(judgement.classes.size(), 1u) << row.row << ": the dead node stays in its class";
    }
    const std::vector<FleetNode> lone = fleetOf(alone());
    EXPECT_EQ(namesWith(judgeFleet(lone, FleetRule{}), lone, FleetVerdict::NotJudged), std::vector<std::string>{"n0"});
}

// A node whose every run failed has no figure and no file size: it stays in the class of its
// machine and build, with a no_result row per figure, so a reference for that class judges the
// rest; alone in a build of its own it still has a row.
TEST(FleetJudgement, ADeadNodeKeepsItsClassAndItsRows)
{
    std::vector<NodeMakeup> makeups = similarNodes(3);
    NodeMakeup dead;
    dead.name = "dead";
    dead.dead = true;
    makeups.insert(makeups.begin(), dead);
    const std::vector<FleetNode> nodes = fleetOf(makeups);
    const FleetRule rule;
    std::string text, problem;
    std::vector<std::string> leftOut;
    ASSERT_TRUE(referenceText(judgeFleet(fleetOf(similarNodes(4)), rule), rule, text, leftOut, problem)) << problem;
    std::vector<ReferenceClass> reference;
    ASSERT_TRUE(readReference(text, reference, problem)) << problem;
    const FleetJudgement plain = judgeFleet(nodes, rule);
    EXPECT_TRUE(classesWithoutReference(plain, reference).empty());
    const FleetJudgement judgement = judgeFleet(nodes, rule, &reference);
    ASSERT_EQ(judgement.classes.size(), 1u);
    const auto verdicts = verdictsOf(judgement, nodes, "dead");
    ASSERT_EQ(verdicts.size(), 2u);
    for (const auto& [figure, verdict] : verdicts)
        EXPECT_EQ(verdict, FleetVerdict::NoResult) << figure;

    NodeMakeup lonely = dead;
    lonely.program = "veskar";
    const std::vector<FleetNode> apart = fleetOf({makeups[1], makeups[2], makeups[3], lonely});
    const FleetJudgement other = judgeFleet(apart, rule);
    ASSERT_EQ(other.classes.size(), 2u);
    const auto rows = verdictsOf(other, apart, "dead");
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, FleetVerdict>>{{"", FleetVerdict::NoResult}}));
}

// A class is made of the facts that bear on its program: veskar, a processor test, is one class
// whatever file system its drive folder is on, so its slow node on tmpfs is found.
TEST(FleetJudgement, AProcessorTestIsNotSplitByItsDrive)
{
    for (const std::string program : {"veskar", "orvane"}) {
        std::vector<NodeMakeup> makeups = similarNodes(5);
        for (NodeMakeup& makeup : makeups)
            makeup.program = program;
        makeups[4].fileSystem = "tmpfs";
        makeups[4].factor = 3;
        const std::vector<FleetNode> nodes = fleetOf(makeups);
        const FleetJudgement judgement = judgeFleet(nodes, FleetRule{});
        EXPECT_EQ(judgement.classes.size(), program == "veskar" ? 1u : 2u) << program;
        EXPECT_EQ(namesWith(judgement, nodes, FleetVerdict::Outlier),
                  program == "veskar" ? std::vector<std::string>{"n4"} : std::vector<std::string>{})
            << program;
    }
}

// The cause of a node found off: the facts that bear on its program first, those that differ by
// accident after; where only accidental ones differ, that no fact explains it.
struct CauseCase {
    const char* row;
    NodeMakeup odd;                    // a node three times slower
    std::vector<std::string> facts;    // the differences, in order
    bool explained;                    // a likely cause leads
};

TEST(FleetJudgement, NamesTheLikelyCauseFirstOrThatNoFactDiffers)
{
    const auto odd = [](auto change) {
        NodeMakeup makeup;
        makeup.name = "odd";
        makeup.factor = 3;
        makeup.program = "veskar";
        change(makeup);
        return makeup;
    };
    const CauseCase cases[] = {
        {"a CPU hog: no fact differs", odd([](NodeMakeup&) {}), {}, false},
        {"only its drive's device differs, which a processor test never touches",
         odd([](NodeMakeup& m) { m.textFacts = {{"drive.device", "/dev/sdz"}}; }), {"drive.device"}, false},
        {"busy processes and the load, named before the drive's free space",
         odd([](NodeMakeup& m) {
             m.textFacts = {{"contention.busy_processes.0.name", "stress"}};
             m.numberFacts = {{"drive.free_bytes", 1e9}, {"contention.before.load_average", 0.1},
                              {"contention.after.load_average", 2.0}};
         }),
         {"contention.load_average", "contention.busy_processes", "drive.free_bytes"}, true},
        {"a task pinned to one processor", odd([](NodeMakeup& m) { m.numberFacts = {{"contention.cpus_allowed_count", 1}}; }),
         {"contention.cpus_allowed_count"}, true},
        {"another compiler", odd([](NodeMakeup& m) { m.compiler = "clang 15"; }), {"build.compiler"}, true},
        {"another program", odd([](NodeMakeup& m) { m.programPath = "/home/old/veskar"; }), {"build.path"}, true},
        {"time stolen by the hypervisor",
         odd([](NodeMakeup& m) {
             m.numberFacts = {{"contention.before.steal_seconds", 100}, {"contention.after.steal_seconds", 130}};
         }),
         {"contention.steal_percent"}, true},
    };
    for (const CauseCase& row : cases) {
        std::vector<NodeMakeup> makeups = similarNodes(5);
        for (NodeMakeup& makeup : makeups) {
            makeup.program = "veskar";
            makeup.numberFacts = {{"contention.before.load_average", 0.1}, {"contention.after.load_average", 0.2},
                                  {"contention.cpus_allowed_count", 8}, {"contention.before.uptime_seconds", 1000},
                                  {"contention.after.uptime_seconds", 1010}, {"contention.before.steal_seconds", 100},
                                  {"contention.after.steal_seconds", 100.5}};
        }
        makeups.push_back(row.odd);
        for (const auto& fact : makeups.front().numberFacts)
            if (std::none_of(row.odd.numberFacts.begin(), row.odd.numberFacts.end(),
                             [&](const auto& own) { return own.first == fact.first; }))
                makeups.back().numberFacts.push_back(fact);
        const std::vector<FleetNode> nodes = fleetOf(makeups);
        const FleetJudgement judgement = judgeFleet(nodes, FleetRule{});
        ASSERT_EQ(judgement.classes.size(), 1u) << row.row;
        const ClassMember& member = judgement.classes[0].members.back();
        ASSERT_TRUE(member.off) << row.row;
        std::vector<std::string> facts;
        for (const FactDifference& difference : member.differences)
            facts.push_back(difference.fact);
        EXPECT_EQ(facts, row.facts) << row.row;
        const bool explained = !member.differences.empty() && member.differences.front().likelyCause;
        EXPECT_EQ(explained, row.explained) << row.row;
    }
}

// Against a reference, a class that lies off it as a whole moved (the load, the room, a kernel):
// its nodes are not each below reference, but judged against each other, and a node off both
// ways is named.
TEST(FleetReference, AClassThatMovedIsNotReadAsSlowNodes)
{
    const FleetRule rule;
    std::string text, problem;
    std::vector<std::string> leftOut;
    ASSERT_TRUE(referenceText(judgeFleet(fleetOf(similarNodes(8)), rule), rule, text, leftOut, problem)) << problem;
    std::vector<ReferenceClass> reference;
    ASSERT_TRUE(readReference(text, reference, problem)) << problem;
    std::vector<NodeMakeup> later = similarNodes(8);
    for (NodeMakeup& makeup : later)
        makeup.factor *= 1.16;
    later[5].factor *= 1.5;  // slower still: off its moved class and the reference
    const std::vector<FleetNode> nodes = fleetOf(later);
    const FleetJudgement judgement = judgeFleet(nodes, rule, &reference);
    EXPECT_EQ(namesWith(judgement, nodes, FleetVerdict::BelowReference), std::vector<std::string>{"n5"});
    EXPECT_EQ(namesWith(judgement, nodes, FleetVerdict::ClassMoved).size(), 7u);
    EXPECT_TRUE(judgement.classes[0].figures[0].classMoved);
    EXPECT_TRUE(anyNodeOff(judgement));

    // One node alone is judged by the reference only.
    const std::vector<FleetNode> lone = fleetOf({similarNodes(1)});
    const FleetJudgement alone = judgeFleet(lone, rule, &reference);
    EXPECT_FALSE(anyNodeOff(alone));
}

TEST(FleetReference, JudgesALaterFleetAgainstTheBandsOfAGoodOne)
{
    const std::vector<FleetNode> good = fleetOf(similarNodes(6));
    const FleetRule rule;
    std::string text;
    std::vector<std::string> leftOut;
    std::string problem;
    ASSERT_TRUE(referenceText(judgeFleet(good, rule), rule, text, leftOut, problem)) << problem;
    std::vector<ReferenceClass> reference;
    ASSERT_TRUE(readReference(text, reference, problem)) << problem;
    ASSERT_EQ(reference.size(), 1u);
    EXPECT_EQ(reference[0].figures.size(), 2u);

    // The whole later fleet is 30 % slow: no outlier among themselves, the class moved.
    std::vector<NodeMakeup> slower = similarNodes(4);
    for (NodeMakeup& makeup : slower)
        makeup.factor *= 1.3;
    const std::vector<FleetNode> later = fleetOf(slower);
    const FleetJudgement judged = judgeFleet(later, rule, &reference);
    EXPECT_TRUE(classesWithoutReference(judged, reference).empty());
    EXPECT_EQ(namesWith(judged, later, FleetVerdict::ClassMoved), (std::vector<std::string>{"n0", "n1", "n2", "n3"}));
    EXPECT_TRUE(namesWith(judged, later, FleetVerdict::Outlier).empty());

    const std::vector<FleetNode> other = fleetOf(similarNodes(4, "b", "Beta 2"));
    EXPECT_EQ(classesWithoutReference(judgeFleet(other, rule), reference).size(), 1u);
}

struct ReferenceDamage {
    const char* row;
    std::string text;
    const char* problem;
};

TEST(FleetReference, RefusesWhatIsNoReferenceOfThisVersion)
{
    const ReferenceDamage cases[] = {
        {"not JSON", "{", "not JSON"},
        {"a results file", R"({"format": "benchlog", "version": 1})", "not a fleet reference"},
        {"a later version", R"({"format": "benchlog fleet reference", "version": 2, "classes": []})", "another version"},
        {"a band without its median",
         R"({"format": "benchlog fleet reference", "version": 1, "classes": [{"class": {}, "figures": [
            {"figure": "total", "unit": "s", "median": 5, "band_low": 1, "band_high": 2}]}]})",
         "median within the band"},
        {"a class without figures",
         R"({"format": "benchlog fleet reference", "version": 1, "classes": [{"class": {"program": "orvane"},
            "figures": []}]})",
         "no figures, so it judges nothing"},
        {"a class given twice",
         R"({"format": "benchlog fleet reference", "version": 1, "classes": [
            {"class": {"program": "orvane"}, "figures": [{"figure": "total", "unit": "s", "median": 1, "band_low": 0.9, "band_high": 1.1}]},
            {"class": {"program": "orvane"}, "figures": [{"figure": "total", "unit": "s", "median": 1, "band_low": 0.99, "band_high": 1.01}]}]})",
         "class 2 (orvane"},
        {"a figure given twice",
         R"({"format": "benchlog fleet reference", "version": 1, "classes": [{"class": {"program": "orvane"}, "figures": [
            {"figure": "total", "unit": "s", "median": 1, "band_low": 0.9, "band_high": 1.1},
            {"figure": "total", "unit": "s", "median": 1, "band_low": 0.99, "band_high": 1.01}]}]})",
         "figure 2 (total, s): the figure is given twice"},
        {"a limit that is no number",
         R"({"format": "benchlog fleet reference", "version": 1, "classes": [{"class": {}, "figures": [
            {"figure": "total", "unit": "s", "median": 1, "band_low": null, "band_high": 2}]}]})",
         "must be numbers"},
    };
    for (const ReferenceDamage& row : cases) {
        std::vector<ReferenceClass> classes;
        std::string problem;
        EXPECT_FALSE(readReference(row.text, classes, problem)) << row.row;
        EXPECT_NE(problem.find(row.problem), std::string::npos) << row.row << ": " << problem;
    }
}

}  // namespace
