// A fleet judged: its nodes grouped into machine classes, and per class and figure each node's
// interval against the class's band (fleet_rule.h) and, where a reference is given, against the
// reference's band. Nodes are never ranked across classes. For each node found off, the
// configuration facts in which it differs from the rest of its class: the likely cause.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/analysis/fleet_nodes.h"
#include "results/analysis/fleet_rule.h"

// What should make two nodes' figures equal: the same program and build (by its name and its
// compiler flags), the same file size, and machines of one class. Configuration is not part of
// it: a node mounted or booted differently is ranked with its class, since that difference is
// often the very fault.
struct FleetClass {
    std::string program;
    std::string build;
    std::string flags;
    std::string fileMb;
    MachineClassFacts machine;
    auto operator<=>(const FleetClass&) const = default;
};

// "orvane (build orvane, 1 MB file) on AMD EPYC, 15 logical processors, 24 GiB, ..., ext4"
std::string classDescription(const FleetClass& fleetClass);

struct FigureName {
    std::string figure;
    std::string recordSize;  // empty where the figure has none
    std::string unit;
    auto operator<=>(const FigureName&) const = default;
};

// A reference's band for one figure of a class.
struct ReferenceBand {
    double centre = 0;
    double low = 0;
    double high = 0;
};

struct ReferenceClass {
    FleetClass key;
    int nodes = 0;
    std::vector<std::pair<FigureName, ReferenceBand>> figures;
};

enum class FleetVerdict { Within, Outlier, BelowReference, NoResult };
// "within", "outlier", "below_reference", "no_result": the names the outputs use.
std::string_view verdictName(FleetVerdict verdict);

struct ClassFigure {
    FigureName name;
    bool lowerIsBetter = false;
    FigureBand band;
    std::optional<ReferenceBand> reference;
};

struct FactDifference {
    std::string fact;
    std::string value;   // empty: unknown on this node
    std::string others;  // what most of the rest of the class have; empty: unknown there
};

// One node's part in one class: its runs, and what sets it apart where it was found off.
struct ClassMember {
    int node = 0;
    long long runs = 0;
    long long failedRuns = 0;
    std::vector<FactDifference> differences;
};

struct ClassReport {
    FleetClass key;
    std::vector<ClassMember> members;
    std::vector<ClassFigure> figures;
    std::vector<FigureName> figuresWithoutResult;  // listed, but no node of the class has them
};

struct FleetRow {
    int classIndex = 0;
    int member = 0;  // in the class's members
    int figure = 0;  // in the class's figures
    std::string estimator;
    NodeInterval interval;
    double ratio = 0;  // estimate over the class's centre; NaN for a bound or no result
    FleetVerdict verdict = FleetVerdict::Within;
    std::string note;  // "slower", "faster", why there is no result, ...
};

struct FleetJudgement {
    std::vector<ClassReport> classes;
    std::vector<FleetRow> rows;  // class by class; in each, the nodes found off first
};

// A class of the fleet the reference has no band for: the reference is for another fleet.
std::vector<FleetClass> classesWithoutReference(const FleetJudgement& judgement,
                                                const std::vector<ReferenceClass>& reference);

FleetJudgement judgeFleet(const std::vector<FleetNode>& nodes, const FleetRule& rule,
                          const std::vector<ReferenceClass>* reference = nullptr);

// 1 when some node is an outlier or below reference, or some run of a node failed; else 0.
bool anyNodeOff(const FleetJudgement& judgement);
