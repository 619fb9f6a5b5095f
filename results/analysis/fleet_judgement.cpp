// The class of each statistics entry is its program and build, with its node's machine as far as
// it bears on that program. A node whose runs all failed has no statistics and no file size, so
// it joins the class its machine and build match, where it is listed with no result for every
// figure the class has; alone, it still has a row. A figure no node of a class has a result for
// is listed once, where some other figure has one: it is no node's fault. Where none has, every
// node is without a result (files of an older layout, damaged ones) and has its rows.
#include "results/analysis/fleet_judgement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "results/analysis/estimators.h"
#include "results/analysis/statistics.h"

namespace {

const BuildFlags* buildOf(const std::vector<BuildFlags>& builds, const std::string& build)
{
    for (const BuildFlags& entry : builds)
        if (entry.build == build)
            return &entry;
    return nullptr;
}

// The pointer leads into results, which must outlive it; null means that no runs are recorded for
// this build and program.
const ScannedRuns* runsOf(const ScannedResults& results, const std::string& build, const std::string& program)
{
    for (const ScannedRuns& runs : results.runs)
        if (runs.build == build && runs.program == program)
            return &runs;
    return nullptr;
}

// A processor test never touches the drive: its file system and file size would only split
// its class.
bool drivesBearOn(const std::string& program)
{
    return programNamed(program) != Program::Veskar;
}

FleetClass classOf(const FleetNode& node, const std::string& program, const std::string& build)
{
    FleetClass key;
    key.program = program;
    key.build = build;
    if (const BuildFlags* facts = buildOf(node.results.builds, build))
        key.flags = facts->flags;
    key.machine = node.machineClass;
    if (!drivesBearOn(program)) {
        key.machine.fileSystem.clear();
        return key;
    }
    if (const ScannedRuns* runs = runsOf(node.results, build, program))
        key.fileMb = runs->fileMb;
    return key;
}

// The node's figure as its statistics give it, or why there is none. A figure is never below 0
// (seconds and rates alike): a negative one is damage, never ranked.
NodeInterval intervalOf(const ScannedStatistic& entry, std::string& why)
{
    NodeInterval interval;
    // A rate whose every run printed n/a: each span read 0 ticks, so all the runs say is that it
    // is faster than the clock can tell. Known only from below, as a rate of a span that may be
    // 0 s is, and never a failure of the node: on a fast machine a small file's largest records
    // read so in every run on every node.
    const bool rate = entry.kind != nullptr ? !entry.kind->isSeconds : !unitIsBetterLower(entry.unit);
    if (entry.n <= 0 && entry.missing > 0 && rate) {
        interval.hasResult = true;
        interval.bound = true;
        interval.low = 0.0;
        interval.high = std::numeric_limits<double>::infinity();
        return interval;
    }
    if (entry.n <= 0) {
        why = "no run gave it";
        return interval;
    }
    if (entry.estimator.empty() || !entry.ciLow) {
        why = entry.estimator.empty() && !entry.estimate ? "no estimate: a results file of an older benchlog"
                                                         : "no interval";
        return interval;
    }
    interval.hasResult = true;
    interval.bound = namesABound(entry.estimator);
    interval.low = *entry.ciLow;
    interval.high = entry.ciHigh ? *entry.ciHigh : std::numeric_limits<double>::infinity();
    if (!interval.bound) {
        if (!entry.estimate || !std::isfinite(*entry.estimate)) {
            why = "no estimate";
            return NodeInterval{};
        }
        interval.estimate = *entry.estimate;
    }
    if (std::isnan(interval.low) || std::isnan(interval.high) || interval.low > interval.high ||
        !std::isfinite(interval.low)) {
        why = "damaged interval";
        return NodeInterval{};
    }
    if (interval.high < 0 || (!interval.bound && interval.estimate < 0)) {
        why = "damaged: a figure below 0";
        return NodeInterval{};
    }
    return interval;
}

// What a node brings to one class: its own facts, and its build's compiler and program path.
std::vector<MachineFact> memberFacts(const FleetNode& node, const FleetClass& key)
{
    std::vector<MachineFact> facts = node.facts;
    if (const BuildFlags* build = buildOf(node.results.builds, key.build)) {
        if (!build->compiler.empty())
            facts.push_back({"build.compiler", build->compiler});
        if (!build->path.empty())
            facts.push_back({"build.path", build->path});
    }
    return facts;
}

// Facts that differ between healthy nodes by accident (what a device is called, how full a
// drive or memory is) rank after those that bear on a figure; for a processor test, the drive.
bool likelyCause(const std::string& fact, const std::string& program)
{
    static const char* const accidental[] = {"drive.device", "drive.free_bytes", "available_memory_bytes",
                                             "operating_system"};
    if (std::find(std::begin(accidental), std::end(accidental), fact) != std::end(accidental))
        return false;
    return drivesBearOn(program) || fact.rfind("drive.", 0) != 0;
}

const MachineFact* factNamed(const std::vector<MachineFact>& facts, const std::string& name)
{
    for (const MachineFact& fact : facts)
        if (fact.name == name)
            return &fact;
    return nullptr;
}

// One fact of a member against the rest: a count or size differs only by a share (free memory
// is never the same twice) and by at least its least difference; a text only where the rest
// mostly agree, since a fact every node has its own of explains nothing.
std::optional<FactDifference> differenceIn(const std::string& name, const MachineFact* own,
                                           const std::vector<const MachineFact*>& others)
{
    std::map<std::string, std::size_t> counts;
    std::vector<double> numbers;
    bool allNumeric = own == nullptr || own->numeric;
    for (const MachineFact* fact : others) {
        ++counts[fact ? fact->value : ""];
        if (fact && fact->numeric)
            numbers.push_back(fact->number);
        else
            allNumeric = false;
    }
    if (allNumeric && own != nullptr && !numbers.empty()) {
        const double typical = medianOf(numbers);
        const double apart = std::fabs(own->number - typical);
        if (apart <= 0.1 * std::fabs(typical) || apart < own->leastDifference)
            return std::nullopt;
        char text[64];
        std::snprintf(text, sizeof text, own->leastDifference > 0 ? "median %.2g" : "median %.0f", typical);
        return FactDifference{name, own->value, text};
    }
    const auto mode = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    const std::string ownValue = own ? own->value : "";
    if (mode->second * 2 >= others.size() && mode->first != ownValue && !(others.size() == 1 && ownValue.empty()))
        return FactDifference{name, ownValue, mode->first};
    return std::nullopt;
}

std::vector<FactDifference> differencesOf(const std::vector<std::vector<MachineFact>>& facts,
                                          const std::string& program, std::size_t memberIndex)
{
    std::vector<FactDifference> differences;
    if (facts.size() < 2)
        return differences;
    std::vector<std::string> names;
    for (const std::vector<MachineFact>& member : facts)
        for (const MachineFact& fact : member)
            if (std::find(names.begin(), names.end(), fact.name) == names.end())
                names.push_back(fact.name);
    for (const std::string& name : names) {
        std::vector<const MachineFact*> others;
        for (std::size_t m = 0; m < facts.size(); ++m)
            if (m != memberIndex)
                others.push_back(factNamed(facts[m], name));
        if (std::optional<FactDifference> difference =
                differenceIn(name, factNamed(facts[memberIndex], name), others)) {
            difference->likelyCause = likelyCause(name, program);
            differences.push_back(*difference);
        }
    }
    std::stable_partition(differences.begin(), differences.end(),
                          [](const FactDifference& difference) { return difference.likelyCause; });
    return differences;
}

int verdictOrder(FleetVerdict verdict)
{
    if (isOff(verdict))
        return 0;
    return verdict == FleetVerdict::Within ? 2 : 1;
}

// The classes and their members, and per class and member the node's entry of each figure.
struct Grouping {
    FleetJudgement judgement;
    std::map<FleetClass, int> classIndex;
    std::vector<std::vector<std::vector<std::pair<FleetFigure, const ScannedStatistic*>>>> entries;
};

std::size_t memberOf(Grouping& grouping, const std::vector<FleetNode>& nodes, const FleetClass& key, int node)
{
    auto [found, added] = grouping.classIndex.try_emplace(key, static_cast<int>(grouping.judgement.classes.size()));
    if (added) {
        grouping.judgement.classes.push_back(ClassReport{key, {}, {}, {}});
        grouping.entries.emplace_back();
    }
    ClassReport& report = grouping.judgement.classes[static_cast<std::size_t>(found->second)];
    // Nodes are taken in order, so a node already in the class is most often its last member.
    for (std::size_t m = report.members.size(); m-- > 0;)
        if (report.members[m].node == node)
            return m;
    ClassMember member;
    member.node = node;
    if (const ScannedRuns* runs = runsOf(nodes[static_cast<std::size_t>(node)].results, key.build, key.program)) {
        member.runs = runs->runs;
        member.failedRuns = runs->failed;
    }
    report.members.push_back(member);
    grouping.entries[static_cast<std::size_t>(found->second)].emplace_back();
    return report.members.size() - 1;
}

void addStatistics(Grouping& grouping, const std::vector<FleetNode>& nodes, std::size_t n)
{
    // A file's entries come build by build: the class is found once per build.
    const ScannedStatistic* previous = nullptr;
    std::size_t member = 0;
    std::size_t c = 0;
    for (const ScannedStatistic& entry : nodes[n].results.statistics) {
        if (previous == nullptr || previous->program != entry.program || previous->build != entry.build) {
            const FleetClass key = classOf(nodes[n], entry.program, entry.build);
            member = memberOf(grouping, nodes, key, static_cast<int>(n));
            c = static_cast<std::size_t>(grouping.classIndex[key]);
        }
        previous = &entry;
        ClassReport& report = grouping.judgement.classes[c];
        const FleetFigure figure = fleetFigure(entry.kind, entry.figure, entry.recordSize, entry.unit);
        if (std::none_of(report.figures.begin(), report.figures.end(),
                         [&](const ClassFigure& known) { return known.name == figure; }))
            report.figures.push_back(ClassFigure{figure, {}, {}, false});
        auto& figures = grouping.entries[c][member];
        if (std::none_of(figures.begin(), figures.end(), [&](const auto& known) { return known.first == figure; }))
            figures.emplace_back(figure, &entry);
    }
}

// A build of the node without statistics (every run failed) joins the class of its machine and
// build whatever file size that class ran; only where there is none does it make its own.
void addRunsWithoutStatistics(Grouping& grouping, const std::vector<FleetNode>& nodes, std::size_t n)
{
    for (const ScannedRuns& runs : nodes[n].results.runs) {
        FleetClass key = classOf(nodes[n], runs.program, runs.build);
        const bool hasStatistics = std::any_of(nodes[n].results.statistics.begin(), nodes[n].results.statistics.end(),
                                               [&](const ScannedStatistic& entry) {
                                                   return entry.program == runs.program && entry.build == runs.build;
                                               });
        if (!hasStatistics && !grouping.classIndex.count(key))
            for (const ClassReport& report : grouping.judgement.classes) {
                FleetClass sized = key;
                sized.fileMb = report.key.fileMb;
                if (sized == report.key && !report.figures.empty()) {
                    key = sized;
                    break;
                }
            }
        memberOf(grouping, nodes, key, static_cast<int>(n));
    }
}

std::string noteOf(const NodeVerdict& node, const ClassFigure& figure)
{
    switch (node.verdict) {
    case FleetVerdict::Outlier: return node.worse ? "worse" : "better";
    case FleetVerdict::BelowReference:
        return node.classSide != BandSide::Inside ? "worse than its class and the reference"
                                                  : "worse than the reference";
    case FleetVerdict::ClassMoved: return "the class lies off the reference";
    case FleetVerdict::NotJudged: return "fewer than 3 nodes in its class";
    case FleetVerdict::Within:
        return figure.reference && node.referenceSide != BandSide::Inside ? "better than the reference" : "";
    case FleetVerdict::NoResult: return "";
    }
    return "";
}

// One figure of a class: every member's row.
void judgeClassFigure(ClassReport& report, std::size_t c, std::size_t f,
                      const std::vector<std::vector<std::pair<FleetFigure, const ScannedStatistic*>>>& entries,
                      const FleetRule& rule, std::vector<FleetRow>& rows)
{
    ClassFigure& figure = report.figures[f];
    std::vector<NodeInterval> intervals(report.members.size());
    std::vector<FleetRow> figureRows(report.members.size());
    for (std::size_t m = 0; m < report.members.size(); ++m) {
        FleetRow& row = figureRows[m];
        row.classIndex = static_cast<int>(c);
        row.member = static_cast<int>(m);
        row.figure = static_cast<int>(f);
        row.ratio = std::numeric_limits<double>::quiet_NaN();
        const auto found = std::find_if(entries[m].begin(), entries[m].end(),
                                        [&](const auto& entry) { return entry.first == figure.name; });
        if (found == entries[m].end()) {
            const ClassMember& member = report.members[m];
            row.note = member.runs > 0 && member.failedRuns == member.runs ? "every run failed" : "not in its file";
            continue;
        }
        intervals[m] = intervalOf(*found->second, row.note);
        row.damaged = !intervals[m].hasResult && found->second->n > 0;
        row.estimator = found->second->estimator;
    }
    const FigureVerdicts verdicts = judgeFigure(intervals, figure.reference, figureLowerIsBetter(figure.name), rule);
    figure.band = verdicts.band;
    figure.classMoved = verdicts.classMoved;
    for (std::size_t m = 0; m < report.members.size(); ++m) {
        FleetRow& row = figureRows[m];
        row.interval = intervals[m];
        row.verdict = verdicts.nodes[m].verdict;
        if (row.verdict == FleetVerdict::NoResult) {
            if (row.note.empty())
                row.note = "no node of its class gave it";
        } else {
            row.note = noteOf(verdicts.nodes[m], figure);
        }
        if (row.interval.hasResult && !row.interval.bound && figure.band.judged && figure.band.centre != 0)
            row.ratio = row.interval.estimate / figure.band.centre;
        report.members[m].off = report.members[m].off || isOff(row.verdict);
    }
    rows.insert(rows.end(), figureRows.begin(), figureRows.end());
}

// Whether some node gave the figure: a result, or a damaged one, which must be seen.
bool anyGiven(const std::vector<FleetRow>& rows, int figure)
{
    return std::any_of(rows.begin(), rows.end(), [&](const FleetRow& row) {
        return row.figure == figure && (row.interval.hasResult || row.damaged);
    });
}

// Rows of a figure no node gave are dropped (and the figure listed) where some figure has a result.
void dropFiguresWithoutResult(ClassReport& report, std::vector<FleetRow>& rows)
{
    if (std::none_of(rows.begin(), rows.end(), [](const FleetRow& row) { return row.interval.hasResult; }))
        return;
    std::vector<bool> without(report.figures.size());
    for (std::size_t f = 0; f < report.figures.size(); ++f) {
        without[f] = !anyGiven(rows, static_cast<int>(f));
        if (without[f])
            report.figuresWithoutResult.push_back(report.figures[f].name);
    }
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const FleetRow& row) {
                                  return row.figure >= 0 && without[static_cast<std::size_t>(row.figure)];
                              }),
               rows.end());
}

void judgeClass(ClassReport& report, std::size_t c, const Grouping& grouping, const std::vector<FleetNode>& nodes,
                const FleetRule& rule, const std::vector<ReferenceClass>* reference, std::vector<FleetRow>& allRows)
{
    const ReferenceClass* referenceClass = nullptr;
    if (reference)
        for (const ReferenceClass& entry : *reference)
            if (entry.key == report.key)
                referenceClass = &entry;
    std::vector<FleetRow> rows;
    for (std::size_t f = 0; f < report.figures.size(); ++f) {
        if (referenceClass)
            for (const auto& [name, band] : referenceClass->figures)
                if (name == report.figures[f].name)
                    report.figures[f].reference = band;
        judgeClassFigure(report, c, f, grouping.entries[c], rule, rows);
    }
    dropFiguresWithoutResult(report, rows);
    // A class without a figure (every run of its nodes failed) still names each node.
    if (report.figures.empty())
        for (std::size_t m = 0; m < report.members.size(); ++m) {
            FleetRow row;
            row.classIndex = static_cast<int>(c);
            row.member = static_cast<int>(m);
            row.ratio = std::numeric_limits<double>::quiet_NaN();
            row.verdict = FleetVerdict::NoResult;
            row.note = report.members[m].runs > 0 && report.members[m].failedRuns == report.members[m].runs
                           ? "every run failed"
                           : "no figure";
            rows.push_back(row);
        }
    std::vector<std::vector<MachineFact>> facts;
    for (const ClassMember& member : report.members)
        facts.push_back(memberFacts(nodes[static_cast<std::size_t>(member.node)], report.key));
    for (std::size_t m = 0; m < report.members.size(); ++m)
        if (report.members[m].off || report.members[m].failedRuns > 0)
            report.members[m].differences = differencesOf(facts, report.key.program, m);
    std::stable_sort(rows.begin(), rows.end(), [](const FleetRow& a, const FleetRow& b) {
        return verdictOrder(a.verdict) < verdictOrder(b.verdict);
    });
    allRows.insert(allRows.end(), rows.begin(), rows.end());
}

std::string known(const std::string& text)
{
    return text.empty() ? std::string("unknown") : text;
}

}  // namespace

FleetFigure fleetFigure(const FigureKind* kind, const std::string& name, const std::string& recordSize,
                        const std::string& unit)
{
    FleetFigure figure;
    figure.kind = kind;
    if (kind == nullptr)
        figure.invented = InventedFigure{name, recordSize, unit};
    return figure;
}

const std::string& figureName(const FleetFigure& figure)
{
    return figure.kind ? figure.kind->name : figure.invented.name;
}

const std::string& figureRecordSize(const FleetFigure& figure)
{
    return figure.kind ? figure.kind->recordSize : figure.invented.recordSize;
}

const std::string& figureUnit(const FleetFigure& figure)
{
    return figure.kind ? figure.kind->unit : figure.invented.unit;
}

bool figureLowerIsBetter(const FleetFigure& figure)
{
    return figure.kind ? figure.kind->isSeconds : unitIsBetterLower(figure.invented.unit);
}

std::string classDescription(const FleetClass& key)
{
    std::string text = known(key.program) + " (build " + known(key.build);
    if (!key.fileMb.empty())
        text += ", " + key.fileMb + " MB file";
    text += ") on " + known(key.machine.processor) + ", " + known(key.machine.logicalProcessors) +
            " logical processors, " + known(key.machine.memory) + " memory, caches " + known(key.machine.caches);
    if (drivesBearOn(key.program))
        text += ", file system " + known(key.machine.fileSystem);
    return text;
}

std::vector<std::string> classDistinctions(const std::vector<FleetClass>& classes)
{
    using Field = std::pair<const char*, std::string (*)(const FleetClass&)>;
    static const Field fields[] = {
        {"", [](const FleetClass& key) { return key.program; }},
        {"build ", [](const FleetClass& key) { return key.build; }},
        {"flags ", [](const FleetClass& key) { return key.flags; }},
        {"file MB ", [](const FleetClass& key) { return key.fileMb; }},
        {"", [](const FleetClass& key) { return key.machine.processor; }},
        {"logical processors ", [](const FleetClass& key) { return key.machine.logicalProcessors; }},
        {"memory ", [](const FleetClass& key) { return key.machine.memory; }},
        {"caches ", [](const FleetClass& key) { return key.machine.caches; }},
        {"file system ", [](const FleetClass& key) { return key.machine.fileSystem; }},
    };
    std::vector<std::string> distinctions(classes.size());
    for (const Field& field : fields) {
        const char* label = field.first;
        const auto value = field.second;
        const bool differs = std::any_of(classes.begin(), classes.end(),
                                         [&](const FleetClass& key) { return value(key) != value(classes.front()); });
        if (!differs)
            continue;
        for (std::size_t c = 0; c < classes.size(); ++c)
            distinctions[c] += (distinctions[c].empty() ? "" : ", ") + std::string(label) + known(value(classes[c]));
    }
    return distinctions;
}

std::vector<FleetClass> classesWithoutReference(const FleetJudgement& judgement,
                                                const std::vector<ReferenceClass>& reference)
{
    std::vector<FleetClass> missing;
    for (const ClassReport& report : judgement.classes)
        if (!report.figures.empty() &&
            std::none_of(reference.begin(), reference.end(),
                         [&](const ReferenceClass& entry) { return entry.key == report.key; }))
            missing.push_back(report.key);
    return missing;
}

FleetJudgement judgeFleet(const std::vector<FleetNode>& nodes, const FleetRule& rule,
                          const std::vector<ReferenceClass>* reference)
{
    Grouping grouping;
    for (std::size_t n = 0; n < nodes.size(); ++n)
        addStatistics(grouping, nodes, n);
    for (std::size_t n = 0; n < nodes.size(); ++n)
        addRunsWithoutStatistics(grouping, nodes, n);
    FleetJudgement& judgement = grouping.judgement;
    for (std::size_t c = 0; c < judgement.classes.size(); ++c)
        judgeClass(judgement.classes[c], c, grouping, nodes, rule, reference, judgement.rows);
    return std::move(grouping.judgement);
}

bool anyNodeOff(const FleetJudgement& judgement)
{
    for (const FleetRow& row : judgement.rows)
        if (row.verdict != FleetVerdict::Within)
            return true;
    for (const ClassReport& report : judgement.classes)
        for (const ClassMember& member : report.members)
            if (member.failedRuns > 0)
                return true;
    return false;
}
