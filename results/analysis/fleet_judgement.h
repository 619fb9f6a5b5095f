// A fleet judged: its nodes grouped into machine classes, and per class and figure each node's
// interval against the class's band and, where a reference is given, against the reference's
// band (fleet_rule.h). Nodes are never ranked across classes. For each node found off, the
// configuration facts in which it differs from the rest of its class, the likely causes first,
// or that none differs: the cause is then contention or the hardware.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/analysis/fleet_nodes.h"
#include "results/analysis/fleet_rule.h"
#include "results/report/figure_catalogue.h"

// What should make two nodes' figures equal, as far as it bears on the program judged: the same
// program and build (by its name and its compiler flags) and machines of one class; for orvane
// also the file size and the drive's file system, which a processor test never touches.
// Configuration is not part of it: a node mounted or booted differently is ranked with its
// class, since that difference is often the very fault.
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
// What sets each class apart from the others ("file system tmpfs", "1 MB file"): the class
// facts that are not the same in every class; empty for a single class.
std::vector<std::string> classDistinctions(const std::vector<FleetClass>& classes);

// A figure of a class: the catalogue's entry, or, for a figure the catalogue does not know (one
// a document invents), its names as the file gives them.
struct InventedFigure {
    std::string name;
    std::string recordSize;  // empty where the figure has none
    std::string unit;
    bool operator==(const InventedFigure&) const = default;
};

struct FleetFigure {
    const FigureKind* kind = nullptr;
    InventedFigure invented;  // only where kind is null
    bool operator==(const FleetFigure&) const = default;
};

FleetFigure fleetFigure(const FigureKind* kind, const std::string& name, const std::string& recordSize,
                        const std::string& unit);
const std::string& figureName(const FleetFigure& figure);
const std::string& figureRecordSize(const FleetFigure& figure);
const std::string& figureUnit(const FleetFigure& figure);
bool figureLowerIsBetter(const FleetFigure& figure);

struct ReferenceClass {
    FleetClass key;
    int nodes = 0;
    std::vector<std::pair<FleetFigure, ReferenceBand>> figures;
};

struct ClassFigure {
    FleetFigure name;
    FigureBand band;
    std::optional<ReferenceBand> reference;
    bool classMoved = false;  // most of the class lies on the worse side of the reference
};

struct FactDifference {
    std::string fact;
    std::string value;   // empty: unknown on this node
    std::string others;  // what most of the rest of the class have; empty: unknown there
    bool likelyCause = false;  // a fact that bears on the program, not one that differs by accident
};

// One node's part in one class: its runs, and what sets it apart where it was found off.
struct ClassMember {
    int node = 0;
    long long runs = 0;
    long long failedRuns = 0;
    bool off = false;  // off in some figure
    std::vector<FactDifference> differences;  // the likely causes first
};

// Said of a node found off in which no fact that bears on its program differs.
inline constexpr std::string_view noFactDiffers = "no machine fact differs: contention or hardware";

struct ClassReport {
    FleetClass key;
    std::vector<ClassMember> members;
    std::vector<ClassFigure> figures;
    // Figures no node of the class gave, in a class where some figure has a result: listed once,
    // since they are no node's fault (a record size too short for the clock on every node).
    std::vector<FleetFigure> figuresWithoutResult;
};

struct FleetRow {
    int classIndex = 0;
    int member = 0;   // in the class's members
    int figure = -1;  // in the class's figures; -1 for a node of a class without any figure
    std::string estimator;
    NodeInterval interval;
    double ratio = 0;  // estimate over the class's centre; NaN for a bound or no result
    FleetVerdict verdict = FleetVerdict::Within;
    std::string note;  // "worse", "better", why there is no result, ...
    bool damaged = false;  // its file gives the figure, but as no figure can be (never dropped)
};

struct FleetJudgement {
    std::vector<ClassReport> classes;
    std::vector<FleetRow> rows;  // class by class; in each, the nodes found off first
};

// A class of the fleet with some figure that the reference has no band for: the reference is
// for another fleet. A class whose nodes gave no figure needs none.
std::vector<FleetClass> classesWithoutReference(const FleetJudgement& judgement,
                                                const std::vector<ReferenceClass>& reference);

FleetJudgement judgeFleet(const std::vector<FleetNode>& nodes, const FleetRule& rule,
                          const std::vector<ReferenceClass>* reference = nullptr);

// True unless every node was judged and is within: some row is off, not judged or without a
// result, or some run of a node failed.
bool anyNodeOff(const FleetJudgement& judgement);
