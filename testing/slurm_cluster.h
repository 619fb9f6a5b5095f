// A real scheduler cluster on this host, for the tests of runs started by srun: munged,
// slurmctld and one slurmd per node, each slurmd with a node name of its own (slurmd -N nK) and a
// port of its own, all at NodeHostname=localhost. Key, socket, configuration, state, spool and
// logs live in the cluster's folder, and SLURM_CONF names its configuration, so nothing of the
// host's own set-up is read or changed and clusters of tests running in parallel never meet.
//
// Every daemon is a child of the test and is ended by its PID. The test process is also made
// the reaper of orphans, so what the daemons leave (slurmstepd of a step cut short) comes back
// to it and is ended by PID too; and each daemon dies with the test's thread should the test
// itself be killed.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct ClusterDaemon {
    std::string name;     // "munged", "slurmctld", "slurmd n1", ...
    pid_t pid = -1;       // -1 once it has been waited for
    std::string logPath;  // its standard output and error
};

struct SlurmCluster {
    std::string folder;
    std::string configPath;              // what SLURM_CONF names while the cluster runs
    std::vector<std::string> nodeNames;  // n1, n2, ...
    std::vector<ClusterDaemon> daemons;  // in the order they were started
    std::string failure;                 // why the cluster is not up; empty once every node is idle
    double startSeconds = 0.0;           // from starting munged to every node idle
    // The scheduler's variables of the process before the cluster set its own (an outer job's
    // SLURM_JOB_ID would send srun to a job this cluster never had); put back at the stop.
    std::vector<std::pair<std::string, std::optional<std::string>>> outerEnvironment;
};

// Why no cluster can be started here (this test is not root, or a daemon or client is not
// installed), or empty.
std::string clusterUnavailableReason();

// Starts the cluster in folder (an existing, empty folder of the test's own) and waits until
// every node is idle. On failure, cluster.failure says which daemon did not come up, with the end
// of its log; what was started is stopped again.
void startCluster(SlurmCluster& cluster, const std::string& folder, int nodeCount);

// Ends every daemon by its PID (TERM, then KILL after a few seconds), then whatever the daemons
// left that is still running, and restores the environment. Returns a description of every
// process that was still running with this cluster's configuration after the daemons ended
// ("" when none was): a test of the cluster fails on it. Safe to call twice.
std::string stopCluster(SlurmCluster& cluster);

// Why srun, sinfo and the daemons see no cluster: the end of every daemon's log, for failure
// messages.
std::string clusterLogs(const SlurmCluster& cluster);

// The cluster of one test: started when the test begins, stopped (and checked for leftovers)
// when it ends, also when it fails.
struct RunningCluster {
    RunningCluster(const std::string& folder, int nodeCount);
    ~RunningCluster();
    RunningCluster(const RunningCluster&) = delete;
    RunningCluster& operator=(const RunningCluster&) = delete;

    SlurmCluster cluster;
};
