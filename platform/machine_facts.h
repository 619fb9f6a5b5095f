// What benchlog records about the machine a run measured, as the system states it. A fact the
// system does not offer stays empty (text), -1 (numbers) or none (yes or no); nothing is guessed.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CacheLevel {
    int level = 0;
    std::string type;        // "Data", "Instruction" or "Unified"
    long long bytes = -1;    // per instance, as the processor reports it
};

// Which node of a cluster a run is, as the scheduler that started it says: with several
// scheduler daemons on one host, the node name is what tells the nodes apart. Read from the
// environment the scheduler gives its tasks; each text is empty where it is unset or empty.
struct SchedulerFacts {
    std::string system;       // "slurm" when any of the others is set, else empty: no scheduler
    std::string node;         // SLURMD_NODENAME
    std::string jobId;        // SLURM_JOB_ID
    std::string cluster;      // SLURM_CLUSTER_NAME
    std::string jobNodeList;  // SLURM_JOB_NODELIST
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
    SchedulerFacts scheduler;
};

struct DriveFacts {
    std::string directory;   // the directory a drive letter stands for
    std::string fileSystem;  // type, e.g. "ext4", "tmpfs", "NTFS"
    std::string device;      // what is mounted there
    long long freeBytes = -1;
    std::string mountOptions;  // as the mount table lists them, e.g. "rw,relatime,sync"
    // Whether every write reaches the device before it returns (a mount with -o sync): orvane's
    // write passes then time the drive while its reads still come from the page cache. None where
    // the system does not say.
    std::optional<bool> synchronousWrites;
};

MachineFacts readMachineFacts();
// The scheduler's part of readMachineFacts, the same on every system.
SchedulerFacts readSchedulerFacts();
DriveFacts readDriveFacts(const std::string& directory);
