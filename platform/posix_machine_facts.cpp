// POSIX machine facts: uname and sysconf everywhere, the rest from Linux's /proc and /sys (the
// processor model, memory, caches, clock source, and the mount table for a directory's file
// system and its options), statvfs for free space and synchronous writes. On a system without
// them those facts stay empty.
#include "platform/machine_facts.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

std::string firstLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// "1024K", "32M" or plain bytes, as the cache size files of /sys write it.
long long bytesOf(const std::string& text)
{
    if (text.empty())
        return -1;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str())
        return -1;
    if (*end == 'K')
        return value * 1024;
    if (*end == 'M')
        return value * 1024 * 1024;
    if (*end == 'G')
        return value * 1024 * 1024 * 1024;
    return value;
}

std::string valueAfterColon(const std::string& line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
        return "";
    const std::size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? "" : line.substr(start);
}

std::string processorModel()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.rfind("model name", 0) == 0)
            return valueAfterColon(line);
    return "";
}

void readMemory(MachineFacts& facts)
{
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        const long long kilobytes = std::atoll(valueAfterColon(line).c_str());
        if (line.rfind("MemTotal:", 0) == 0)
            facts.memoryBytes = kilobytes * 1024;
        else if (line.rfind("MemAvailable:", 0) == 0)
            facts.availableMemoryBytes = kilobytes * 1024;
    }
}

void readCaches(MachineFacts& facts)
{
    for (int index = 0;; ++index) {
        const std::string directory = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
        const std::string level = firstLine(directory + "level");
        if (level.empty())
            return;
        CacheLevel cache;
        cache.level = std::atoi(level.c_str());
        cache.type = firstLine(directory + "type");
        cache.bytes = bytesOf(firstLine(directory + "size"));
        facts.caches.push_back(cache);
    }
}

// Mount table fields are separated by blanks; blanks inside a field are written as \040.
std::string unescaped(const std::string& field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            text += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

bool liesWithin(const std::string& path, const std::string& mountPoint)
{
    if (mountPoint == "/")
        return true;
    return path.rfind(mountPoint, 0) == 0 && (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// The options of one mount as the table lists them: those of the mount point ("rw,relatime"),
// then those of the file system ("rw,sync,errors=remount-ro") that the first did not name, so
// "sync" shows wherever the system keeps it and "rw" only once.
std::string mountOptionsOf(const std::string& mountOptions, const std::string& superOptions)
{
    std::string options = mountOptions;
    const std::string listed = "," + mountOptions + ",";
    std::istringstream rest(superOptions);
    for (std::string option; std::getline(rest, option, ',');)
        if (!option.empty() && listed.find("," + option + ",") == std::string::npos)
            options += (options.empty() ? "" : ",") + option;
    return options;
}

// The mount that holds the directory is the one with the longest mount point above it; the last
// such line of the table wins, as a later mount covers an earlier one.
void readMount(const std::string& resolved, DriveFacts& facts)
{
    std::ifstream mountinfo("/proc/self/mountinfo");
    std::string line;
    std::size_t longest = 0;
    while (std::getline(mountinfo, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, mountPoint, mountOptions;
        fields >> id >> parent >> numbers >> root >> mountPoint >> mountOptions;
        mountPoint = unescaped(mountPoint);
        const std::size_t separator = line.find(" - ");
        if (separator == std::string::npos || !liesWithin(resolved, mountPoint) || mountPoint.size() < longest)
            continue;
        std::istringstream rest(line.substr(separator + 3));
        std::string type, source, superOptions;
        rest >> type >> source >> superOptions;
        longest = mountPoint.size();
        facts.fileSystem = type;
        facts.device = unescaped(source);
        facts.mountOptions = mountOptionsOf(unescaped(mountOptions), unescaped(superOptions));
    }
}

}  // namespace

MachineFacts readMachineFacts()
{
    MachineFacts facts;
    utsname names{};
    if (uname(&names) == 0) {
        facts.hostName = names.nodename;
        facts.operatingSystem = names.sysname;
        facts.kernel = std::string(names.release) + " " + names.version;
    }
    facts.processorModel = processorModel();
    facts.logicalProcessors = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    readMemory(facts);
    readCaches(facts);
    facts.clockSource = firstLine("/sys/devices/system/clocksource/clocksource0/current_clocksource");
    facts.scheduler = readSchedulerFacts();
    return facts;
}

DriveFacts readDriveFacts(const std::string& directory)
{
    DriveFacts facts;
    facts.directory = directory;
    char resolved[PATH_MAX];
    if (realpath(directory.c_str(), resolved) == nullptr)
        return facts;
    readMount(resolved, facts);
    struct statvfs space{};
    if (statvfs(resolved, &space) == 0) {
        facts.freeBytes = static_cast<long long>(space.f_bavail) * static_cast<long long>(space.f_frsize);
#ifdef ST_SYNCHRONOUS
        facts.synchronousWrites = (space.f_flag & ST_SYNCHRONOUS) != 0;
#endif
    }
    return facts;
}
