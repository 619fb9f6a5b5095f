// The class of each statistics entry is its program, build and file size with its node's
// machine; a node whose runs all failed has no statistics, so its runs put it in a class too,
// where it is listed with no result for every figure the class has. A figure no node of a
// class has is left out of that class: it is no node's fault.
#include "results/analysis/fleet_judgement.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "results/analysis/estimators.h"
#include "results/analysis/statistics.h"
#include "results/report/figure_catalogue.h"

namespace {

std::string flagsOf(const std::vector<BuildFlags>& builds, const std::string& build)
{
    for (const BuildFlags& entry : builds)
        if (entry.build == build)
            return entry.flags;
    return "";
}

const ScannedRuns* runsOf(const ScannedResults& results, const std::string& build, const std::string& program)
{
    for (const ScannedRuns& runs : results.runs)
        if (runs.build == build && runs.program == program)
            return &runs;
    return nullptr;
}

FleetClass classOf(const FleetNode& node, const std::string& program, const std::string& build)
{
    FleetClass key;
    key.program = program;
    key.build = build;
    key.flags = flagsOf(node.results.builds, build);
    if (const ScannedRuns* runs = runsOf(node.results, build, program))
        key.fileMb = runs->fileMb;
    key.machine = node.machineClass;
    return key;
}

// A figure the catalogue does not know is better lower where it is seconds.
bool lowerIsBetter(const ScannedStatistic& entry)
{
    return entry.kind != nullptr ? entry.kind->lowerIsBetter : entry.unit == "s";
}

// The node's figure as its statistics give it, or why there is none.
NodeInterval intervalOf(const ScannedStatistic& entry, std::string& why)
{
    NodeInterval interval;
    if (entry.n <= 0) {
        why = "no run gave it";
        return interval;
    }
    if (entry.estimator.empty() || !entry.ciLow) {
        why = "no interval";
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
    if (std::isnan(interval.low) || std::isnan(interval.high) || interval.low > interval.high) {
        why = "damaged interval";
        return NodeInterval{};
    }
    return interval;
}

// What most of the other members have, and whether they agree enough to say so.
std::vector<FactDifference> differencesOf(const std::vector<FleetNode>& nodes, const ClassReport& report,
                                          std::size_t memberIndex)
{
    const FleetNode& node = nodes[static_cast<std::size_t>(report.members[memberIndex].node)];
    std::vector<std::string> names;
    for (std::size_t m = 0; m < report.members.size(); ++m)
        for (const MachineFact& fact : nodes[static_cast<std::size_t>(report.members[m].node)].facts)
            if (std::find(names.begin(), names.end(), fact.name) == names.end())
                names.push_back(fact.name);
    const auto factOf = [](const FleetNode& of, const std::string& name) -> const MachineFact* {
        for (const MachineFact& fact : of.facts)
            if (fact.name == name)
                return &fact;
        return nullptr;
    };
    std::vector<FactDifference> differences;
    const std::size_t others = report.members.size() - 1;
    if (others == 0)
        return differences;
    for (const std::string& name : names) {
        const MachineFact* own = factOf(node, name);
        std::map<std::string, std::size_t> counts;
        std::vector<double> numbers;
        bool allNumeric = own == nullptr || own->numeric;
        for (std::size_t m = 0; m < report.members.size(); ++m) {
            if (m == memberIndex)
                continue;
            const MachineFact* fact = factOf(nodes[static_cast<std::size_t>(report.members[m].node)], name);
            ++counts[fact ? fact->value : ""];
            if (fact && fact->numeric)
                numbers.push_back(fact->number);
            else
                allNumeric = false;
        }
        if (allNumeric && own != nullptr && !numbers.empty()) {
            // A count or size differs only by a share: free memory is never the same twice.
            const double typical = medianOf(numbers);
            if (std::fabs(own->number - typical) > 0.1 * std::fabs(typical)) {
                char text[64];
                std::snprintf(text, sizeof text, "median %.0f", typical);
                differences.push_back({name, own->value, text});
            }
            continue;
        }
        const auto mode = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        const std::string ownValue = own ? own->value : "";
        // Only where the rest mostly agree: a fact every node has its own of explains nothing.
        if (mode->second * 2 >= others && mode->first != ownValue && !(others == 1 && ownValue.empty()))
            differences.push_back({name, ownValue, mode->first});
    }
    return differences;
}

int verdictOrder(FleetVerdict verdict)
{
    switch (verdict) {
    case FleetVerdict::Outlier: return 0;
    case FleetVerdict::BelowReference: return 0;
    case FleetVerdict::NoResult: return 1;
    case FleetVerdict::Within: return 2;
    }
    return 2;
}

}  // namespace

std::string_view verdictName(FleetVerdict verdict)
{
    switch (verdict) {
    case FleetVerdict::Within: return "within";
    case FleetVerdict::Outlier: return "outlier";
    case FleetVerdict::BelowReference: return "below_reference";
    case FleetVerdict::NoResult: return "no_result";
    }
    return "within";
}

std::string classDescription(const FleetClass& key)
{
    const auto known = [](const std::string& text) { return text.empty() ? std::string("unknown") : text; };
    std::string text = known(key.program) + " (build " + known(key.build);
    if (!key.fileMb.empty())
        text += ", " + key.fileMb + " MB file";
    text += ") on " + known(key.machine.processor) + ", " + known(key.machine.logicalProcessors) +
            " logical processors, " + known(key.machine.memory) + " memory, caches " + known(key.machine.caches) +
            ", file system " + known(key.machine.fileSystem);
    return text;
}

std::vector<FleetClass> classesWithoutReference(const FleetJudgement& judgement,
                                                const std::vector<ReferenceClass>& reference)
{
    std::vector<FleetClass> missing;
    for (const ClassReport& report : judgement.classes)
        if (std::none_of(reference.begin(), reference.end(),
                         [&](const ReferenceClass& entry) { return entry.key == report.key; }))
            missing.push_back(report.key);
    return missing;
}

FleetJudgement judgeFleet(const std::vector<FleetNode>& nodes, const FleetRule& rule,
                          const std::vector<ReferenceClass>* reference)
{
    FleetJudgement judgement;
    std::map<FleetClass, int> classIndex;
    // Per class, per member, per figure: the node's statistics entry.
    std::vector<std::vector<std::map<FigureName, const ScannedStatistic*>>> entries;
    const auto memberOf = [&](const FleetClass& key, int node) -> std::size_t {
        auto [found, added] = classIndex.try_emplace(key, static_cast<int>(judgement.classes.size()));
        if (added) {
            judgement.classes.push_back(ClassReport{key, {}, {}, {}});
            entries.emplace_back();
        }
        ClassReport& report = judgement.classes[static_cast<std::size_t>(found->second)];
        // Nodes are taken one after the other, so a node already in the class is its last member.
        if (!report.members.empty() && report.members.back().node == node)
            return report.members.size() - 1;
        ClassMember member;
        member.node = node;
        if (const ScannedRuns* runs = runsOf(nodes[static_cast<std::size_t>(node)].results, key.build, key.program)) {
            member.runs = runs->runs;
            member.failedRuns = runs->failed;
        }
        report.members.push_back(member);
        entries[static_cast<std::size_t>(found->second)].emplace_back();
        return report.members.size() - 1;
    };
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        const FleetNode& node = nodes[n];
        // A file's entries come build by build: the class is found once per build.
        const ScannedStatistic* previous = nullptr;
        std::size_t member = 0;
        std::size_t c = 0;
        for (const ScannedStatistic& entry : node.results.statistics) {
            if (previous == nullptr || previous->program != entry.program || previous->build != entry.build) {
                const FleetClass key = classOf(node, entry.program, entry.build);
                member = memberOf(key, static_cast<int>(n));
                c = static_cast<std::size_t>(classIndex[key]);
            }
            previous = &entry;
            ClassReport& report = judgement.classes[c];
            const FigureName name{entry.figure, entry.recordSize, entry.unit};
            if (std::none_of(report.figures.begin(), report.figures.end(),
                             [&](const ClassFigure& figure) { return figure.name == name; }))
                report.figures.push_back(ClassFigure{name, lowerIsBetter(entry), {}, {}});
            entries[c][member].emplace(name, &entry);
        }
        for (const ScannedRuns& runs : node.results.runs)
            memberOf(classOf(node, runs.program, runs.build), static_cast<int>(n));
    }
    for (std::size_t c = 0; c < judgement.classes.size(); ++c) {
        ClassReport& report = judgement.classes[c];
        const ReferenceClass* referenceClass = nullptr;
        if (reference)
            for (const ReferenceClass& entry : *reference)
                if (entry.key == report.key)
                    referenceClass = &entry;
        std::vector<FleetRow> rows;
        for (std::size_t f = 0; f < report.figures.size(); ++f) {
            ClassFigure& figure = report.figures[f];
            std::vector<NodeInterval> intervals(report.members.size());
            std::vector<std::string> whyNone(report.members.size());
            std::vector<std::string> estimators(report.members.size());
            for (std::size_t m = 0; m < report.members.size(); ++m) {
                const auto found = entries[c][m].find(figure.name);
                if (found == entries[c][m].end()) {
                    const ClassMember& member = report.members[m];
                    whyNone[m] = member.runs > 0 && member.failedRuns == member.runs ? "every run failed"
                                                                                      : "not in its file";
                    continue;
                }
                intervals[m] = intervalOf(*found->second, whyNone[m]);
                estimators[m] = found->second->estimator;
            }
            if (std::none_of(intervals.begin(), intervals.end(), [](const NodeInterval& node) { return node.hasResult; })) {
                report.figuresWithoutResult.push_back(figure.name);
                continue;
            }
            figure.band = fleetBand(intervals, rule);
            if (referenceClass)
                for (const auto& [name, band] : referenceClass->figures)
                    if (name == figure.name)
                        figure.reference = band;
            for (std::size_t m = 0; m < report.members.size(); ++m) {
                FleetRow row;
                row.classIndex = static_cast<int>(c);
                row.member = static_cast<int>(m);
                row.figure = static_cast<int>(f);
                row.interval = intervals[m];
                row.estimator = estimators[m];
                row.ratio = std::numeric_limits<double>::quiet_NaN();
                const NodeInterval& interval = intervals[m];
                if (!interval.hasResult) {
                    row.verdict = FleetVerdict::NoResult;
                    row.note = whyNone[m];
                    rows.push_back(row);
                    continue;
                }
                if (!interval.bound && figure.band.centre != 0)
                    row.ratio = interval.estimate / figure.band.centre;
                const auto worse = [&](BandSide side) {
                    return side == (figure.lowerIsBetter ? BandSide::Above : BandSide::Below);
                };
                // Two nodes have no majority to be off from (the table says so): 4 MADs of two
                // reach past both, and only arithmetic that underflows, as a document's 5e-324
                // does, could set one apart.
                const BandSide side = sideOfBand(interval, figure.band.low, figure.band.high);
                if (side != BandSide::Inside && report.members.size() >= 3) {
                    row.verdict = FleetVerdict::Outlier;
                    row.note = worse(side) ? "worse" : "better";
                }
                if (figure.reference) {
                    const BandSide referenceSide = sideOfBand(interval, figure.reference->low, figure.reference->high);
                    if (worse(referenceSide)) {
                        row.verdict = FleetVerdict::BelowReference;
                        row.note = "worse than the reference";
                    } else if (referenceSide != BandSide::Inside && row.note.empty()) {
                        row.note = "better than the reference";
                    }
                }
                rows.push_back(row);
            }
        }
        std::vector<bool> off(report.members.size(), false);
        for (const FleetRow& row : rows)
            if (row.verdict == FleetVerdict::Outlier || row.verdict == FleetVerdict::BelowReference)
                off[static_cast<std::size_t>(row.member)] = true;
        for (std::size_t m = 0; m < report.members.size(); ++m)
            if (off[m] || report.members[m].failedRuns > 0)
                report.members[m].differences = differencesOf(nodes, report, m);
        std::stable_sort(rows.begin(), rows.end(), [](const FleetRow& a, const FleetRow& b) {
            return verdictOrder(a.verdict) < verdictOrder(b.verdict);
        });
        judgement.rows.insert(judgement.rows.end(), rows.begin(), rows.end());
    }
    return judgement;
}

bool anyNodeOff(const FleetJudgement& judgement)
{
    for (const FleetRow& row : judgement.rows)
        if (row.verdict == FleetVerdict::Outlier || row.verdict == FleetVerdict::BelowReference)
            return true;
    for (const ClassReport& report : judgement.classes)
        for (const ClassMember& member : report.members)
            if (member.failedRuns > 0)
                return true;
    return false;
}
