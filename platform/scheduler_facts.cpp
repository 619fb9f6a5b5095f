// The scheduler's facts of a run, from the environment a Slurm task starts with. The same on
// every system: the variables are the scheduler's, not the operating system's.
#include "platform/machine_facts.h"

#include <cstdlib>

namespace {

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? "" : value;
}

}  // namespace

SchedulerFacts readSchedulerFacts()
{
    SchedulerFacts facts;
    facts.node = variable("SLURMD_NODENAME");
    facts.jobId = variable("SLURM_JOB_ID");
    facts.cluster = variable("SLURM_CLUSTER_NAME");
    facts.jobNodeList = variable("SLURM_JOB_NODELIST");
    if (!facts.node.empty() || !facts.jobId.empty() || !facts.cluster.empty() || !facts.jobNodeList.empty())
        facts.system = "slurm";
    return facts;
}
