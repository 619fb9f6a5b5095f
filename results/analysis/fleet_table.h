// A judged fleet as people and programs read it: a table that fits 100 columns, class by class
// with the nodes found off first and what sets each apart; JSON with every node and figure and
// each class's bands; CSV of the same rows. Every name from a file (node, host, fact) goes
// through printableText in the table, so no control byte reaches the terminal.
#pragma once

#include <string>
#include <vector>

#include "results/analysis/fleet_judgement.h"
#include "results/formats/standard_output.h"

inline constexpr int fleetTableColumns = 100;

// Each appends to the writer and writes it out as it fills, so a fleet of any size is written
// without its whole text in memory.
void writeFleetTable(OutputWriter& out, const FleetJudgement& judgement, const std::vector<FleetNode>& nodes);
void writeFleetJson(OutputWriter& out, const FleetJudgement& judgement, const std::vector<FleetNode>& nodes,
                    const FleetRule& rule);
void writeFleetCsv(OutputWriter& out, const FleetJudgement& judgement, const std::vector<FleetNode>& nodes);
