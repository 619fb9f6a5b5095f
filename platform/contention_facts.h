// What bears on contention while benchlog run measures: the processors the task may run on (a
// pinned task sees fewer than the machine has), and, sampled before the first run and after the
// last, the load average, the time stolen by a hypervisor and the processor time of every other
// process, so that those busy on the task's processors can be named. Sampled outside every run,
// so no reading lands in a timed span. A fact the system does not offer stays empty or -1.
#pragma once

#include <string>
#include <vector>

struct ProcessorTime {
    long long pid = 0;
    std::string name;
    double seconds = 0;  // user and system time so far
};

struct ContentionSample {
    double uptimeSeconds = -1;  // since boot; the clock the other counters are read against
    double loadAverage = -1;    // over the last minute
    double stealSeconds = -1;   // all processors' stolen time since boot
    std::vector<ProcessorTime> processes;  // every other process the system shows
    bool processesVisible = false;
};

struct BusyProcess {
    long long pid = 0;
    std::string name;
    std::string allowedProcessors;  // as the system lists them, "0-3,8"
    double processorShare = 0;      // of one processor, between the samples
};

struct ContentionFacts {
    std::string allowedProcessors;  // "0-3,8"; empty where the system does not say
    int allowedProcessorCount = -1;
    ContentionSample before;
    ContentionSample after;
    bool processesVisible = false;
    std::vector<BusyProcess> busy;  // other processes that used a quarter of a processor or more
};

ContentionSample readContentionSample();
// The facts of a session between its two samples: the processors the calling process may run
// on now, and the other processes busy between the samples on processors it may run on too.
ContentionFacts contentionBetween(const ContentionSample& before, const ContentionSample& after);
