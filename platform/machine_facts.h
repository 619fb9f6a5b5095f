// What benchlog records about the machine a run measured, as the system states it. A fact the
// system does not offer stays empty (text) or -1 (numbers); nothing is guessed.
#pragma once

#include <string>
#include <vector>

struct CacheLevel {
    int level = 0;
    std::string type;        // "Data", "Instruction" or "Unified"
    long long bytes = -1;    // per instance, as the processor reports it
};

struct MachineFacts {
    std::string hostName;
    std::string operatingSystem;  // e.g. "Linux", "Windows"
    std::string kernel;           // release and version
    std::string processorModel;
    int logicalProcessors = -1;
    long long memoryBytes = -1;
    long long availableMemoryBytes = -1;  // what the system could give a program now
    std::vector<CacheLevel> caches;
    std::string clockSource;
};

struct DriveFacts {
    std::string directory;   // the directory a drive letter stands for
    std::string fileSystem;  // type, e.g. "ext4", "tmpfs", "NTFS"
    std::string device;      // what is mounted there
    long long freeBytes = -1;
};

MachineFacts readMachineFacts();
DriveFacts readDriveFacts(const std::string& directory);
