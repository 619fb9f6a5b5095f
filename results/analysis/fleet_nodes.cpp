// Facts are read tolerantly: a results file from an older benchlog lacks the scheduler and the
// mount options, and any value may be null; all of it is then unknown, never a reason to refuse
// the file. Facts inside arrays (the caches) are part of the class, not of the configuration. Which facts tell nodes apart by name (host, scheduler node and job) or by folder is
// left out of the configuration: every node differs in them, so they explain nothing.
#include "results/analysis/fleet_nodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <optional>

namespace {

const ScannedFact* factAt(const std::vector<ScannedFact>& machine, const std::string& path)
{
    for (const ScannedFact& fact : machine)
        if (fact.path == path)
            return &fact;
    return nullptr;
}

std::string textAt(const std::vector<ScannedFact>& machine, const std::string& path)
{
    const ScannedFact* fact = factAt(machine, path);
    return fact ? fact->value : "";
}

std::string sizeText(double bytes)
{
    char text[48];
    if (bytes >= 1024.0 * 1024 && std::fmod(bytes, 1024.0 * 1024) == 0)
        std::snprintf(text, sizeof text, "%.0f MiB", bytes / (1024.0 * 1024));
    else if (bytes >= 1024 && std::fmod(bytes, 1024.0) == 0)
        std::snprintf(text, sizeof text, "%.0f KiB", bytes / 1024);
    else
        std::snprintf(text, sizeof text, "%.0f B", bytes);
    return text;
}

// "L1 Data 48 KiB, ..." from the leaves "caches.N.level", "caches.N.type" and "caches.N.bytes".
std::string cachesText(const std::vector<ScannedFact>& machine)
{
    long count = 0;
    for (const ScannedFact& fact : machine)
        if (fact.path.rfind("caches.", 0) == 0)
            count = std::max(count, std::strtol(fact.path.c_str() + 7, nullptr, 10) + 1);
    std::string text;
    for (long index = 0; index < count; ++index) {
        const std::string at = "caches." + std::to_string(index) + ".";
        const ScannedFact* bytes = factAt(machine, at + "bytes");
        const std::string size = bytes && bytes->isNumber ? sizeText(bytes->number) : "unknown size";
        text += (text.empty() ? "" : ", ") + std::string("L") + textAt(machine, at + "level") + " " +
                textAt(machine, at + "type") + " " + size;
    }
    return text;
}

// Paths of machine facts that are not configuration: the class's own, and what names a node.
bool leftOut(const std::string& path)
{
    static const char* const paths[] = {"host",          "processor",         "logical_processors",
                                        "memory_bytes",  "caches",            "drive.file_system",
                                        "drive.directory", "scheduler.node",  "scheduler.job_id",
                                        "scheduler.job_nodelist", "contention.cpus_allowed"};
    for (const char* name : paths)
        if (path == name)
            return true;
    // The samples themselves (uptime, counters since boot) differ on every node: they are told
    // as the facts contentionFacts derives from them.
    return path.rfind("contention.before.", 0) == 0 || path.rfind("contention.after.", 0) == 0;
}

std::optional<double> numberAt(const std::vector<ScannedFact>& machine, const std::string& path)
{
    const ScannedFact* fact = factAt(machine, path);
    if (fact == nullptr || !fact->isNumber)
        return std::nullopt;
    return fact->number;
}

MachineFact numberFact(const std::string& name, double number, const char* pattern, double leastDifference)
{
    char text[48];
    std::snprintf(text, sizeof text, pattern, number);
    MachineFact fact{name, text, true, number, leastDifference};
    return fact;
}

// A load average half a processor apart, or two points more of the time stolen: less is the
// noise of healthy nodes.
void addContentionFacts(const std::vector<ScannedFact>& machine, std::vector<MachineFact>& facts)
{
    const std::optional<double> loadBefore = numberAt(machine, "contention.before.load_average");
    const std::optional<double> loadAfter = numberAt(machine, "contention.after.load_average");
    if (loadBefore || loadAfter)
        facts.push_back(numberFact("contention.load_average", std::max(loadBefore.value_or(0), loadAfter.value_or(0)),
                                   "%.2f", 0.5));
    const std::optional<double> stealBefore = numberAt(machine, "contention.before.steal_seconds");
    const std::optional<double> stealAfter = numberAt(machine, "contention.after.steal_seconds");
    const std::optional<double> upBefore = numberAt(machine, "contention.before.uptime_seconds");
    const std::optional<double> upAfter = numberAt(machine, "contention.after.uptime_seconds");
    // /proc/stat's steal is the whole machine's, over all its processors.
    const double processors = numberAt(machine, "logical_processors").value_or(1);
    if (stealBefore && stealAfter && upBefore && upAfter && *upAfter > *upBefore && processors > 0)
        facts.push_back(numberFact("contention.steal_percent",
                                   100 * (*stealAfter - *stealBefore) / ((*upAfter - *upBefore) * processors), "%.1f",
                                   2));
    std::string busy;
    for (long index = 0;; ++index) {
        const std::string at = "contention.busy_processes." + std::to_string(index) + ".";
        const ScannedFact* name = factAt(machine, at + "name");
        if (name == nullptr)
            break;
        busy += (busy.empty() ? "" : ", ") + name->value;
    }
    // Where the system shows no load (no /proc), it shows no other process either: unknown, not none.
    if (loadAfter)
        facts.push_back({"contention.busy_processes", busy.empty() ? "none" : busy});
}

}  // namespace

FleetNode fleetNodeFrom(const std::string& file, ScannedResults results)
{
    FleetNode node;
    node.file = file;
    const std::vector<ScannedFact>& machine = results.machine;
    node.host = textAt(machine, "host");
    const std::string schedulerNode = textAt(machine, "scheduler.node");
    node.name = !schedulerNode.empty() ? schedulerNode : node.host;
    MachineClassFacts& facts = node.machineClass;
    facts.processor = textAt(machine, "processor");
    facts.logicalProcessors = textAt(machine, "logical_processors");
    if (const ScannedFact* memory = factAt(machine, "memory_bytes"); memory && memory->isNumber) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f GiB", std::round(memory->number / (1024.0 * 1024 * 1024)));
        facts.memory = text;
    }
    facts.caches = cachesText(machine);
    facts.fileSystem = textAt(machine, "drive.file_system");
    for (const ScannedFact& leaf : machine) {
        if (leaf.inArray || leftOut(leaf.path))
            continue;
        MachineFact fact;
        fact.name = leaf.path;
        fact.value = leaf.value;
        fact.numeric = leaf.isNumber;
        fact.number = leaf.number;
        node.facts.push_back(fact);
    }
    addContentionFacts(machine, node.facts);
    node.results = std::move(results);
    return node;
}

std::vector<std::string> markSharedNames(std::vector<FleetNode>& nodes)
{
    std::map<std::string, int> counts;
    for (const FleetNode& node : nodes)
        ++counts[node.name];
    std::vector<std::string> shared;
    std::map<std::string, int> numbers;
    for (FleetNode& node : nodes)
        node.nameNumber = counts[node.name] > 1 ? ++numbers[node.name] : 0;
    for (const auto& [name, count] : counts)
        if (count > 1)
            shared.push_back(name);
    return shared;
}

std::string nodeLabel(const FleetNode& node)
{
    const std::string name = node.name.empty() ? "(no name)" : node.name;
    return node.nameNumber > 0 ? name + "#" + std::to_string(node.nameNumber) : name;
}
