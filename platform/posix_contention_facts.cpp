// Contention facts from Linux's /proc: sched_getaffinity for the processors allowed,
// /proc/loadavg, the steal column of /proc/stat, and each /proc/PID/stat's times and
// /proc/PID/status's Cpus_allowed_list. A system without /proc leaves the samples empty.
#include "platform/contention_facts.h"

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// Gives an empty string when the file cannot be opened or read, which the callers take as a fact
// the system does not offer.
std::string firstLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// "0-3,8" from the processors in the set, runs joined.
std::string listOf(const std::vector<int>& processors)
{
    std::string text;
    for (std::size_t i = 0; i < processors.size();) {
        std::size_t j = i;
        // Extends j to the end of a run of consecutive numbers, so the input must be in ascending
        // order. For 0, 1, 2, 3, 8 the first pass stops with j at index 3 and writes "0-3"; the
        // next starts at index 4 and adds ",8".
        while (j + 1 < processors.size() && processors[j + 1] == processors[j] + 1)
            ++j;
        if (!text.empty())
            text += ',';
        text += std::to_string(processors[i]);
        if (j > i) {
            text += '-';
            text += std::to_string(processors[j]);
        }
        i = j + 1;
    }
    return text;
}

// The reverse of listOf: "0-3,8" becomes the set 0, 1, 2, 3, 8. An empty list gives an empty set,
// which contentionBetween reads as not known.
std::set<int> processorsIn(const std::string& list)
{
    std::set<int> processors;
    std::istringstream parts(list);
    for (std::string part; std::getline(parts, part, ',');) {
        const std::size_t dash = part.find('-');
        // atoi stops at the dash, so "0-3" gives 0 here and 3 below; a part without a dash is a
        // range of one.
        const int first = std::atoi(part.c_str());
        const int last = dash == std::string::npos ? first : std::atoi(part.c_str() + dash + 1);
        // The second condition bounds the work for one range to 65536 processors, however large
        // its end is.
        for (int p = first; p <= last && p - first < 65536; ++p)
            processors.insert(p);
    }
    return processors;
}

// The process's name and its user and system seconds, from /proc/PID/stat: the name stands in
// parentheses and may itself hold spaces and parentheses, so the fields are counted after the
// last ")".
bool readProcessTime(const std::string& pid, double ticksPerSecond, ProcessorTime& time)
{
    const std::string line = firstLine("/proc/" + pid + "/stat");
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    double user = 0, system = 0;
    // After the name: state (3), ..., utime (14) and stime (15).
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14)
            user = std::atof(field.c_str());
        if (index == 15)
            system = std::atof(field.c_str());
    }
    time.pid = std::atoll(pid.c_str());
    time.name = line.substr(open + 1, close - open - 1);
    // Both counts are in clock ticks: at 100 ticks per second, 200 user and 50 system ticks make
    // 2.5 seconds.
    time.seconds = (user + system) / ticksPerSecond;
    return true;
}

}  // namespace

namespace {

void readAllowedProcessors(std::string& list, int& count)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Process 0 means the caller, so a pinned task gets its own, smaller set. On failure the list
    // is emptied and the count is -1, so neither passes for a real answer.
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        list.clear();
        count = -1;
        return;
    }
    std::vector<int> processors;
    for (int p = 0; p < CPU_SETSIZE; ++p)
        if (CPU_ISSET(p, &set))
            processors.push_back(p);
    list = listOf(processors);
    count = static_cast<int>(processors.size());
}

}  // namespace

ContentionSample readContentionSample()
{
    ContentionSample sample;
    // sysconf gives -1 when it cannot tell, hence the checks for a positive value before anything
    // is divided by it.
    const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    const std::string uptime = firstLine("/proc/uptime");
    if (!uptime.empty())
        sample.uptimeSeconds = std::atof(uptime.c_str());
    const std::string load = firstLine("/proc/loadavg");
    if (!load.empty())
        sample.loadAverage = std::atof(load.c_str());
    // "cpu  user nice system idle iowait irq softirq steal ...", in clock ticks.
    std::istringstream cpu(firstLine("/proc/stat"));
    std::string label;
    double value = 0;
    // A line with fewer than eight counters never reaches column 8, and stealSeconds keeps its -1.
    if (cpu >> label && label == "cpu" && ticksPerSecond > 0)
        for (int column = 1; column <= 8 && cpu >> value; ++column)
            if (column == 8)
                sample.stealSeconds = value / ticksPerSecond;
    DIR* proc = opendir("/proc");
    if (proc == nullptr || ticksPerSecond <= 0) {
        if (proc != nullptr)
            closedir(proc);
        return sample;
    }
    sample.processesVisible = true;
    const long long self = static_cast<long long>(getpid());
    while (const dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        // Only the entries of /proc named by digits alone are processes.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        ProcessorTime time;
        // A process can end between the directory listing and this read; its stat line is then
        // empty and it is left out.
        if (readProcessTime(pid, ticksPerSecond, time) && time.pid != self)
            sample.processes.push_back(time);
    }
    closedir(proc);
    return sample;
}

ContentionFacts contentionBetween(const ContentionSample& before, const ContentionSample& after)
{
    ContentionFacts facts;
    readAllowedProcessors(facts.allowedProcessors, facts.allowedProcessorCount);
    facts.before = before;
    facts.after = after;
    facts.processesVisible = before.processesVisible && after.processesVisible;
    const std::string& allowedProcessors = facts.allowedProcessors;
    std::vector<BusyProcess>& busy = facts.busy;
    const double span = after.uptimeSeconds - before.uptimeSeconds;
    // Without two process lists and a positive time between them no share can be worked out, so
    // busy stays empty while the other facts are still returned.
    if (!facts.processesVisible || !(span > 0))
        return facts;
    std::map<long long, double> earlier;
    for (const ProcessorTime& time : before.processes)
        earlier[time.pid] = time.seconds;
    const std::set<int> ours = processorsIn(allowedProcessors);
    for (const ProcessorTime& time : after.processes) {
        // A process started since the first sample counts from 0: it was busy in between too.
        const auto found = earlier.find(time.pid);
        // Processor seconds per elapsed second: from 12 to 42 seconds over a span of 60 is 0.5,
        // half of one processor.
        const double share = (time.seconds - (found == earlier.end() ? 0.0 : found->second)) / span;
        if (share < 0.25)
            continue;
        std::string allowed;
        // Read now, not when the samples were taken; if the process has ended since, allowed stays
        // empty.
        std::ifstream status("/proc/" + std::to_string(time.pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("Cpus_allowed_list:", 0) == 0)
                allowed = line.substr(line.find_first_not_of(" \t", 18));
        const std::set<int> theirs = processorsIn(allowed);
        // An unknown list on either side counts as shared, so a busy process is named rather than
        // silently dropped. With both known, one common processor is enough.
        bool shared = ours.empty() || theirs.empty();
        for (int processor : theirs)
            shared = shared || ours.count(processor) > 0;
        if (shared)
            busy.push_back({time.pid, time.name, allowed, share});
    }
    return facts;
}
