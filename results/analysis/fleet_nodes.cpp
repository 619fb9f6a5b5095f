// Facts are read tolerantly: a results file from an older benchlog lacks the scheduler and the
// mount options, and any value may be null; all of it is then unknown, never a reason to refuse
// the file. Which facts tell nodes apart by name (host, scheduler node and job) or by folder is
// left out of the configuration: every node differs in them, so they explain nothing.
#include "results/analysis/fleet_nodes.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace {

std::string textOf(const JsonValue& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return "";
    return value.dump();
}

const JsonValue* member(const JsonValue& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::string memberText(const JsonValue& object, const char* key)
{
    const JsonValue* value = member(object, key);
    return value ? textOf(*value) : "";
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

std::string cachesText(const JsonValue& machine)
{
    const JsonValue* caches = member(machine, "caches");
    if (!caches || !caches->is_array())
        return "";
    std::string text;
    for (const JsonValue& cache : *caches) {
        const JsonValue* bytes = member(cache, "bytes");
        const std::string size = bytes && bytes->is_number() ? sizeText(bytes->get<double>()) : "unknown size";
        text += (text.empty() ? "" : ", ") + std::string("L") + memberText(cache, "level") + " " +
                memberText(cache, "type") + " " + size;
    }
    return text;
}

// Paths of machine facts that are not configuration: the class's own, and what names a node.
bool leftOut(const std::string& path)
{
    static const char* const paths[] = {"host",          "processor",         "logical_processors",
                                        "memory_bytes",  "caches",            "drive.file_system",
                                        "drive.directory", "scheduler.node",  "scheduler.job_id",
                                        "scheduler.job_nodelist"};
    for (const char* name : paths)
        if (path == name)
            return true;
    return false;
}

void collectFacts(const JsonValue& value, const std::string& path, std::vector<MachineFact>& facts)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            collectFacts(it.value(), path.empty() ? it.key() : path + "." + it.key(), facts);
        return;
    }
    if (leftOut(path) || value.is_null() || value.is_array())
        return;
    MachineFact fact;
    fact.name = path;
    fact.value = textOf(value);
    fact.numeric = value.is_number();
    fact.number = fact.numeric ? value.get<double>() : 0.0;
    facts.push_back(fact);
}

}  // namespace

FleetNode fleetNodeFrom(const std::string& file, ScannedResults results)
{
    FleetNode node;
    node.file = file;
    const JsonValue& machine = results.machine;
    node.host = memberText(machine, "host");
    const JsonValue* scheduler = member(machine, "scheduler");
    const std::string schedulerNode = scheduler ? memberText(*scheduler, "node") : "";
    node.name = !schedulerNode.empty() ? schedulerNode : node.host;
    MachineClassFacts& facts = node.machineClass;
    facts.processor = memberText(machine, "processor");
    facts.logicalProcessors = memberText(machine, "logical_processors");
    if (const JsonValue* memory = member(machine, "memory_bytes"); memory && memory->is_number()) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f GiB", std::round(memory->get<double>() / (1024.0 * 1024 * 1024)));
        facts.memory = text;
    }
    facts.caches = cachesText(machine);
    if (const JsonValue* drive = member(machine, "drive"))
        facts.fileSystem = memberText(*drive, "file_system");
    if (machine.is_object())
        collectFacts(machine, "", node.facts);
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
