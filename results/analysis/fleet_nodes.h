// The nodes of a fleet as their results files describe them: which node each is, the machine
// facts that put it in a class (what should make nodes equal: processor model, logical
// processors, memory size, cache sizes, file system type) and the facts that are only its
// configuration or state (kernel, clock source, mount options, free memory, ...), which never
// part nodes but may explain why one is off. Facts the file lacks, or holds as null, are unknown.
// What bore on contention while the node ran (machine.contention: the processors the task could
// run on, the load average and steal time before and after, other busy processes) is told as
// the few facts that can be compared across nodes: the processors allowed, the higher load
// average, the share of time stolen, and the busy processes by name.
#pragma once

#include <string>
#include <vector>

#include "results/report/results_file_scan.h"

// One fact of configuration or state, by its path in "machine" ("kernel", "drive.mount_options").
struct MachineFact {
    std::string name;
    std::string value;     // as text: a string as it is, other values as JSON writes them
    bool numeric = false;  // a count or size, compared by how far it is from the others
    double number = 0.0;
    double leastDifference = 0.0;  // a numeric fact nearer the others than this does not differ
};

// What puts a node's machine in a class; a program's build and file size are added per figure.
struct MachineClassFacts {
    std::string processor;
    std::string logicalProcessors;
    std::string memory;  // MemTotal to the nearest GiB: identical nodes differ by what firmware keeps
    std::string caches;  // "L1 Data 48 KiB, L1 Instruction 32 KiB, ..."
    std::string fileSystem;
    auto operator<=>(const MachineClassFacts&) const = default;
};

struct FleetNode {
    std::string name;  // the scheduler's node name where the file has one, else the host name
    std::string file;
    std::string host;
    int nameNumber = 0;  // where other files give the same node name: 1, 2, ... in the order given
    MachineClassFacts machineClass;
    std::vector<MachineFact> facts;
    ScannedResults results;
};

FleetNode fleetNodeFrom(const std::string& file, ScannedResults results);

// Marks the nodes whose name another node has too, and returns the names so shared.
std::vector<std::string> markSharedNames(std::vector<FleetNode>& nodes);

// The node as a table or a chart shows it: its name, and where other files have the same name,
// "#" and its number among them ("n1#2"), short enough for a table's column.
std::string nodeLabel(const FleetNode& node);
