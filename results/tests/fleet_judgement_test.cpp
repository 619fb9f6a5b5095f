// The fleet's judgement on small fleets of known make-up: the node that is off and only it,
// classes never ranked against each other, bounds judged by their limits, nodes without results
// listed and never dropped, the facts that set a node apart, and reference bands written,
// read back and refused for another class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "results/analysis/fleet_judgement.h"
#include "results/analysis/fleet_reference.h"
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
};

ScannedStatistic entry(const char* figure, const char* recordSize, double value, const NodeMakeup& makeup)
{
    ScannedStatistic statistic;
    statistic.build = "orvane";
    statistic.program = "orvane";
    statistic.figure = figure;
    statistic.recordSize = recordSize;
    statistic.unit = "s";
    statistic.kind = findFigureKind(Program::Orvane, figure, recordSize, "s");  // as the scanner finds it
    statistic.n = 5;
    statistic.estimator = makeup.bound ? "bound" : "mean_ticks";
    const double estimate = value * makeup.factor;
    if (!makeup.bound)
        statistic.estimate = estimate;
    statistic.ciLow = estimate * (1 - makeup.halfWidth);
    if (!makeup.openAbove)
        statistic.ciHigh = estimate * (1 + makeup.halfWidth);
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
                       text("drive.file_system", "ext4"),
                       text("drive.mount_options", makeup.mountOptions)};
    results.hasStatistics = true;
    results.statistics.push_back(entry("seq_write", "4096", 0.5, makeup));
    if (!makeup.withoutTotal)
        results.statistics.push_back(entry("total", "", 2.0, makeup));
    ScannedRuns runs;
    runs.build = "orvane";
    runs.program = "orvane";
    runs.runs = 5 + makeup.failedRuns;
    runs.failed = makeup.failedRuns;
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
