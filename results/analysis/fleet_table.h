// A judged fleet as people and programs read it. The table fits 100 columns: first the verdict
// in one line per class, then the nodes found off with their likely causes, then the detail,
// class by class, of the rows that are not within (--wide: every row). JSON has every node and
// figure and each class's bands; CSV the same rows. The detail and the CSV are built here as
// tables (formats/table.h) and rendered there; JSON is written here field by field for speed. Every text from a file (node, host, file,
// fact, figure) goes through fleetText in every output, so a byte that is not UTF-8, a control
// byte or a bidirectional control reads the same, escaped, in the table, the CSV and the JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "results/analysis/fleet_judgement.h"
#include "results/formats/standard_output.h"

inline constexpr int fleetTableColumns = 100;

// The one escaping of the fleet's outputs: printableText's.
std::string fleetText(std::string_view text);

// A node's verdicts over the figures of its class.
struct MemberTally {
    int figures = 0;
    int outliers = 0;
    int worse = 0;  // of the outliers
    int belowReference = 0;
    int classMoved = 0;
    int notJudged = 0;
    int noResult = 0;
    std::string noResultWhy;  // the first row's reason
};
// Per class, per member.
std::vector<std::vector<MemberTally>> tallyMembers(const FleetJudgement& judgement);
bool tallyOff(const MemberTally& tally);
// "outlier in 12 of 38 figures (12 worse)", "within", "no result in 38 of 38 figures: every
// run failed", ...: what a node's rows come to, in the words of the verdicts.
std::string memberVerdictText(const MemberTally& tally);
// "cpu.governor powersave (others: performance)": a fact in which a node differs from its class.
std::string factDifferenceText(const FactDifference& difference);
// A node's ratio to its class's median: two decimals where it is near 1, fewer for the far-off
// ones, so it keeps its 5 columns; "" for none.
std::string fleetRatioText(double ratio);
// The likely causes of a node found off, or noFactDiffers; empty for a node that is not off.
std::string causeText(const ClassMember& member);

struct FleetTableOptions {
    bool wide = false;  // every row, not only those that are not within
};

// Each appends to the writer and writes it out as it fills, so a fleet of any size is written
// without its whole text in memory.
void writeFleetTable(OutputWriter& out, const FleetJudgement& judgement, const std::vector<FleetNode>& nodes,
                     const FleetTableOptions& options = {});
void writeFleetJson(OutputWriter& out, const FleetJudgement& judgement, const std::vector<FleetNode>& nodes,
                    const FleetRule& rule);
void writeFleetCsv(OutputWriter& out, const FleetJudgement& judgement, const std::vector<FleetNode>& nodes);
