// Values are plain and few: the tests look for them on the page by their printed text.
#include "results/tests/page_samples.h"

#include <nlohmann/json.hpp>

#include "results/report/utf8_text.h"

// Makes fixed data for the page tests: a results document as JSON text, and a comparison, a
// fleet's judgement and a history as filled structures. Each maker takes a name from its caller
// and puts it in host, path, build or node fields, so a test can pass markup there. Statistics,
// intervals and verdicts are written in by hand, not worked out from the readings, so numbers and
// indexes that belong together must be changed together.
std::string sampleResultsText(const std::string& name)
{
    // As run writes every text: bytes that are not UTF-8 read as Latin-1.
    const std::string hostName = utf8Text(name);
    using json = nlohmann::ordered_json;
    json runs = json::array();
    // Sorted, these are 0.0042, 0.0043, 0.0043, 0.0044 and 0.0045, which give size_total's
    // minimum, quartiles, median and maximum below; change one and those must follow.
    const double values[] = {0.0043, 0.0044, 0.0042, 0.0045, 0.0043};
    for (int r = 0; r < 5; ++r)
        runs.push_back({{"program", "orvane"}, {"source", "orvane"}, {"block", 1}, {"line", 1},
                        {"started", "2027-01-02T10:00:00"}, {"drive", "D"}, {"file_mb", "1"},
                        {"figures", {{{"figure", "size_total"}, {"record_size", 512}, {"unit", "s"}, {"printed", "0.00"},
                                      {"value", values[r]}},
                                     {{"figure", "seq_write"}, {"record_size", 512}, {"unit", "s"}, {"printed", "0.00"},
                                      {"value", 0.0}}}},
                        {"status", 0}, {"message", nullptr}, {"build", "orvane"}, {"repetition", r + 1},
                        {"wall_seconds", 0.25}});
    // The sixth run failed and has no figures, so repeat is 6 while n is 5 in both statistics. Its
    // message holds markup, to be seen on a page as text.
    runs.push_back({{"program", "orvane"}, {"source", "orvane"}, {"figures", json::array()}, {"status", 1},
                    {"message", "orvane: <b>DRIVE IN USE</b>"}, {"build", "orvane"}, {"repetition", 6},
                    {"wall_seconds", 0.1}});
    // seq_write read 0.0 in all five good runs, so it is given as a bound: a null estimate, and an
    // interval from 0. A test looks for size_total's interval as "0.003791..0.004875".
    const json statistics = json::array(
        {{{"build", "orvane"}, {"program", "orvane"}, {"figure", "seq_write"}, {"record_size", 512}, {"unit", "s"},
          {"n", 5}, {"missing", 0}, {"regime", "below resolution"}, {"median", 0.0}, {"minimum", 0.0}, {"maximum", 0.0},
          {"lower_quartile", 0.0}, {"upper_quartile", 0.0}, {"estimate", nullptr}, {"ci_low", 0.0},
          {"ci_high", 0.004875}, {"estimator", "bound"}, {"ticks_per_run", 0.0}},
         {{"build", "orvane"}, {"program", "orvane"}, {"figure", "size_total"}, {"record_size", 512}, {"unit", "s"},
          {"n", 5}, {"missing", 0}, {"regime", "page cache"}, {"median", 0.0043}, {"minimum", 0.0042},
          {"maximum", 0.0045}, {"lower_quartile", 0.0043}, {"upper_quartile", 0.0044}, {"estimate", 0.004333},
          {"ci_low", 0.003791}, {"ci_high", 0.004875}, {"estimator", "mean_ticks"}, {"ticks_per_run", 4.3}}});
    // nlohmann takes a braced list of pairs that start with a string for an object; the extra
    // braces round the single entry of caches and of builds make those two arrays.
    const json document = {
        {"format", "benchlog"}, {"version", 1}, {"generator", "benchlog run"}, {"suite_version", "1.0.0"},
        {"started", "2027-01-02T10:00:00"}, {"repeat", 6}, {"precision", nullptr}, {"interrupted", false},
        {"machine", {{"host", hostName}, {"operating_system", "Linux"}, {"kernel", "6.1"}, {"processor", "AMD EPYC"},
                     {"caches", {{{"level", 1}, {"type", "Data"}, {"bytes", 49152}}}},
                     {"drive", {{"directory", "/tmp/" + hostName}, {"mount_options", "rw"}}}}},
        {"builds", {{{"build", "orvane"}, {"program", "orvane"}, {"path", "/opt/" + hostName + "/orvane"},
                     {"compiler", "g++"}, {"flags", "-O2"}}}},
        {"regimes", {{"orvane", "page cache"}, {"veskar_memory", nullptr}, {"below_resolution", "below resolution: short"}}},
        {"runs", runs},
        {"statistics", statistics}};
    // dump throws on a string that is not valid UTF-8, which is why the name went through utf8Text
    // first.
    return document.dump(1);
}

namespace {

FigureKey keyOf(const std::string& build, const char* figure, const char* unit)
{
    FigureKey key;
    key.program = "orvane";
    key.build = build;
    key.fileMb = "1";
    key.name = figure;
    key.recordSize = "512";
    key.unit = unit;
    return key;
}

}  // namespace

Comparison sampleComparison(const std::string& buildName)
{
    Comparison comparison;
    FigureComparison slower;
    slower.key = keyOf(buildName, "size_total", "s");
    slower.baseRuns = slower.newRuns = 20;
    slower.estimator = Estimator::MeanTicks;
    // 0.0048 over 0.004 is 1.2, hence the change of 20 %. Its interval, 15.5 to 24.5, lies wholly
    // above zero, in keeping with the verdict.
    slower.baseEstimate = SideEstimate{0.004, 0.0039, 0.0041, 4};
    slower.newEstimate = SideEstimate{0.0048, 0.0047, 0.0049, 4.8};
    slower.changePercent = 20.0;
    slower.changeLowPercent = 15.5;
    slower.changeHighPercent = 24.5;
    slower.p = 0.0001;
    slower.judgedAlpha = 0.025;
    slower.test = CompareTest::DifferenceOfMeans;
    slower.verdict = Verdict::Slower;
    // A copy, so whatever is not set again here, such as the run counts and the estimator, follows
    // an edit of slower. This interval, -2.1 to 2.9, spans zero.
    FigureComparison same = slower;
    same.key = keyOf(buildName, "size_rate", "KB/s");
    same.changePercent = 0.4;
    same.changeLowPercent = -2.1;
    same.changeHighPercent = 2.9;
    same.detectablePercent = 3.2;
    same.verdict = Verdict::Same;
    // Starts afresh rather than from slower: the U test goes by ranks, so this figure has medians
    // and no side estimates.
    FigureComparison ranked;
    ranked.key = keyOf(buildName, "seq_write", "s");
    ranked.baseRuns = ranked.newRuns = 20;
    ranked.baseMedian = 0.01;
    ranked.newMedian = 0.01;
    ranked.changePercent = 0.0;
    ranked.p = 0.8;
    ranked.test = CompareTest::ExactU;
    ranked.verdict = Verdict::Same;
    ranked.decimals = 2;
    comparison.figures = {slower, same, ranked};
    // Equals the number of entries in figures; the key in onlyInNew has no comparison and is not
    // counted.
    comparison.familySize = 3;
    comparison.onlyInNew = {keyOf(buildName, "total", "s")};
    return comparison;
}

SampleFleet sampleFleet(const std::string& slowName)
{
    SampleFleet fleet;
    // The order matters: the members and rows below refer to these nodes by position, and slowName
    // is at 1.
    for (const std::string& name : {std::string("n1"), slowName, std::string("n3")}) {
        FleetNode node;
        node.name = name;
        node.host = name;
        node.file = name + ".json";
        fleet.nodes.push_back(node);
    }
    ClassReport report;
    report.key.program = "orvane";
    report.key.build = "orvane";
    report.key.fileMb = "1";
    report.key.machine.processor = "AMD EPYC";
    report.key.machine.fileSystem = "ext4";
    // Member 1 alone is flagged and carries a differing setting, its own value before that of the
    // others.
    report.members = {{0, 5, 0, false, {}},
                      {1, 5, 0, true, {{"drive.mount_options", "rw,sync", "rw,relatime", true}}},
                      {2, 5, 0, false, {}}};
    ClassFigure figure;
    figure.name = fleetFigure(nullptr, "size_total", "512", "s");
    figure.band = {true, 0.004, 0.0001, 0.0038, 0.0042, 3};
    report.figures = {figure};
    fleet.judgement.classes = {report};
    // The divisor is the centre of the figure's band, so the two must stay equal: 0.0061 gives a
    // ratio of 1.525, and its interval starts at 0.005978, above the band's upper limit of 0.0042.
    const auto row = [](int member, double estimate, FleetVerdict verdict, const char* note) {
        FleetRow made;
        made.member = member;
        made.figure = 0;
        made.estimator = "mean_ticks";
        made.interval = {true, false, estimate, estimate * 0.98, estimate * 1.02};
        made.ratio = estimate / 0.004;
        made.verdict = verdict;
        made.note = note;
        return made;
    };
    // The outlier's row leads although its node is second, so rows are not in member order.
    fleet.judgement.rows = {row(1, 0.0061, FleetVerdict::Outlier, "worse"), row(0, 0.004, FleetVerdict::Within, ""),
                            row(2, 0.00402, FleetVerdict::Within, "")};
    return fleet;
}

SampleHistory sampleHistory(const std::string& nodeName)
{
    SampleHistory history;
    for (int s = 0; s < 2; ++s) {
        Series series;
        series.machineClass = "AMD EPYC, 15 logical processors";
        series.node = nodeName;
        series.build = "orvane";
        series.figure = s == 0 ? "size_total 512" : "total_rate";
        series.unit = s == 0 ? "s" : "KB/s";
        series.higherIsBetter = s == 1;
        for (int p = 0; p < 6; ++p) {
            // The first series steps up at its fourth point: 0.00448 over 0.004 is 1.12, the 12 %
            // given in its check. The second stays level.
            const double level = s == 0 && p >= 3 ? 0.00448 : 0.004;
            // The day is one digit after a fixed 0, so the dates hold for at most nine points.
            series.points.push_back({"hash" + std::to_string(p) + "abcdef0123456789", "2027-01-0" + std::to_string(p + 1) +
                                         "T10:00:00Z",
                                     level, level * 0.97, level * 1.03, 20});
        }
        history.series.push_back(series);
    }
    SeriesCheck stepped;
    // The 3 is the index of the first point at the new level, counted from 0; the page's test
    // expects it as "from session 4".
    stepped.changes = {{3, 12.0, 9.0, 15.0, true, true}};
    stepped.newest = NewestVerdict::Slower;
    stepped.newestPercent = 12.0;
    stepped.newestLow = 9.0;
    stepped.newestHigh = 15.0;
    stepped.p = 0.0002;
    stepped.judgedAlpha = 0.025;
    stepped.driftPercent = 1.1;
    stepped.driftSessions = 3;
    SeriesCheck steady;
    steady.newest = NewestVerdict::Same;
    steady.note = "within 2.0 % of its level";
    // In the order of history.series: the stepped check belongs to size_total, the steady one to
    // total_rate.
    history.checks = {stepped, steady};
    return history;
}
