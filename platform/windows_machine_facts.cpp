// Windows machine facts: what the system offers through documented calls (computer name, version,
// processor name from the registry, memory status, cache descriptors, the volume's file system
// and free space). Windows names no clock source, and lists no mount options nor whether a
// volume's writes are synchronous, so those facts stay empty.
#include "platform/machine_facts.h"

#include <windows.h>

namespace {

// The registry call is looked up when needed, so benchlog.exe imports nothing but kernel32 and
// the C runtime, like the benchmarks themselves.
std::string processorName()
{
    using RegGetValueFunction = LONG(WINAPI*)(HKEY, LPCSTR, LPCSTR, DWORD, LPDWORD, PVOID, LPDWORD);
    const HMODULE advapi = LoadLibraryA("advapi32.dll");
    if (advapi == nullptr)
        return "";
    const auto getValue =
        reinterpret_cast<RegGetValueFunction>(reinterpret_cast<void*>(GetProcAddress(advapi, "RegGetValueA")));
    char name[256] = {};
    DWORD size = sizeof name - 1;
    const bool read = getValue != nullptr &&
                      getValue(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                               "ProcessorNameString", RRF_RT_REG_SZ, nullptr, name, &size) == ERROR_SUCCESS;
    FreeLibrary(advapi);
    return read ? name : "";
}

// RtlGetVersion tells the true version; GetVersionEx answers for the compatibility mode.
std::string windowsVersion()
{
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (ntdll == nullptr)
        return "";
    const auto getVersion = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (getVersion == nullptr || getVersion(&version) != 0)
        return "";
    return std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) + "." +
           std::to_string(version.dwBuildNumber);
}

const char* cacheTypeName(PROCESSOR_CACHE_TYPE type)
{
    switch (type) {
    case CacheData: return "Data";
    case CacheInstruction: return "Instruction";
    case CacheUnified: return "Unified";
    default: return "Trace";
    }
}

void readCaches(MachineFacts& facts)
{
    DWORD length = 0;
    GetLogicalProcessorInformation(nullptr, &length);
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries(length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION) + 1);
    if (!GetLogicalProcessorInformation(entries.data(), &length))
        return;
    entries.resize(length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    // One descriptor per cache instance; the first of each level and type is enough.
    for (const auto& entry : entries) {
        if (entry.Relationship != RelationCache)
            continue;
        bool known = false;
        for (const CacheLevel& cache : facts.caches)
            known = known || (cache.level == entry.Cache.Level && cache.type == cacheTypeName(entry.Cache.Type));
        if (!known)
            facts.caches.push_back({entry.Cache.Level, cacheTypeName(entry.Cache.Type), static_cast<long long>(entry.Cache.Size)});
    }
}

}  // namespace

MachineFacts readMachineFacts()
{
    MachineFacts facts;
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (GetComputerNameA(name, &size))
        facts.hostName = name;
    facts.operatingSystem = "Windows";
    facts.kernel = windowsVersion();
    facts.processorModel = processorName();
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    facts.logicalProcessors = static_cast<int>(system.dwNumberOfProcessors);
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    if (GlobalMemoryStatusEx(&memory)) {
        facts.memoryBytes = static_cast<long long>(memory.ullTotalPhys);
        facts.availableMemoryBytes = static_cast<long long>(memory.ullAvailPhys);
    }
    readCaches(facts);
    facts.scheduler = readSchedulerFacts();
    return facts;
}

DriveFacts readDriveFacts(const std::string& directory)
{
    DriveFacts facts;
    facts.directory = directory;
    char fileSystem[MAX_PATH + 1] = {};
    char volumeName[MAX_PATH + 1] = {};
    if (GetVolumeInformationA(directory.c_str(), volumeName, sizeof volumeName, nullptr, nullptr, nullptr,
                              fileSystem, sizeof fileSystem)) {
        facts.fileSystem = fileSystem;
        facts.device = volumeName;
    }
    ULARGE_INTEGER freeBytes{};
    if (GetDiskFreeSpaceExA(directory.c_str(), &freeBytes, nullptr, nullptr))
        facts.freeBytes = static_cast<long long>(freeBytes.QuadPart);
    return facts;
}
