// The machine facts benchlog records, read from the real system: the scheduler's facts from the
// environment a Slurm task starts with, a drive's mount options and synchronous writes, and what
// bears on contention (the processors allowed, a busy process on them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/contention_facts.h"
#include "platform/machine_facts.h"
#include "testing/test_directory.h"

namespace {

const char* const schedulerVariables[] = {"SLURMD_NODENAME", "SLURM_JOB_ID", "SLURM_CLUSTER_NAME",
                                          "SLURM_JOB_NODELIST"};

// Sets the scheduler's variables for its lifetime, then puts back what the test started with.
struct SchedulerEnvironment {
    explicit SchedulerEnvironment(const std::vector<std::optional<std::string>>& values)
    {
        for (std::size_t i = 0; i < std::size(schedulerVariables); ++i) {
            const char* old = std::getenv(schedulerVariables[i]);
            saved.push_back(old == nullptr ? std::nullopt : std::optional<std::string>(old));
            if (values[i])
                setenv(schedulerVariables[i], values[i]->c_str(), 1);
            else
                unsetenv(schedulerVariables[i]);
        }
    }
    ~SchedulerEnvironment()
    {
        for (std::size_t i = 0; i < std::size(schedulerVariables); ++i) {
            if (saved[i])
                setenv(schedulerVariables[i], saved[i]->c_str(), 1);
            else
                unsetenv(schedulerVariables[i]);
        }
    }
    SchedulerEnvironment(const SchedulerEnvironment&) = delete;
    SchedulerEnvironment& operator=(const SchedulerEnvironment&) = delete;

    std::vector<std::optional<std::string>> saved;
};

struct SchedulerCase {
    const char* row;
    std::vector<std::optional<std::string>> values;  // in the order of schedulerVariables
    SchedulerFacts expected;
};

TEST(MachineFacts, TheSchedulerIsWhatItsVariablesSay)
{
    const SchedulerCase cases[] = {
        {"no scheduler", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}, {}},
        {"a Slurm task", {"n3", "4242", "lab", "n[1-4]"}, {"slurm", "n3", "4242", "lab", "n[1-4]"}},
        {"a job without a node name (srun's own shell)", {std::nullopt, "17", std::nullopt, "n1"},
         {"slurm", "", "17", "", "n1"}},
        {"empty values count as unset", {"", "", "", ""}, {}},
    };
    for (const SchedulerCase& row : cases) {
        const SchedulerEnvironment environment(row.values);
        const SchedulerFacts facts = readMachineFacts().scheduler;
        EXPECT_EQ(facts.system, row.expected.system) << row.row;
        EXPECT_EQ(facts.node, row.expected.node) << row.row;
        EXPECT_EQ(facts.jobId, row.expected.jobId) << row.row;
        EXPECT_EQ(facts.cluster, row.expected.cluster) << row.row;
        EXPECT_EQ(facts.jobNodeList, row.expected.jobNodeList) << row.row;
    }
}

TEST(MachineFacts, ADriveListsItsMountOptionsAndWhetherWritesAreSynchronous)
{
    TestDirectory drive;
    const DriveFacts facts = readDriveFacts(drive.path);
    EXPECT_FALSE(facts.fileSystem.empty());
    // Every mount is read-write or read-only, and the table says which first.
    EXPECT_TRUE(facts.mountOptions.rfind("rw", 0) == 0 || facts.mountOptions.rfind("ro", 0) == 0) << facts.mountOptions;
    // The two ways the system tells of synchronous writes agree (a temporary folder is hardly
    // ever mounted -o sync; the loop-mounted drive of the run tests is).
    const bool listsSync = ("," + facts.mountOptions + ",").find(",sync,") != std::string::npos;
    ASSERT_TRUE(facts.synchronousWrites.has_value());
    EXPECT_EQ(*facts.synchronousWrites, listsSync) << facts.mountOptions;
}

// Pinned to one processor, with a child spinning on it: the facts name that one processor, and
// the child among the busy processes, while the samples' clocks and load read as numbers.
TEST(ContentionFacts, NameTheProcessorsAllowedAndAProcessBusyOnThem)
{
    const ContentionSample probe = readContentionSample();
    if (probe.uptimeSeconds < 0 || !probe.processesVisible)
        GTEST_SKIP() << "no /proc: the contention facts are empty here";
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    int processor = 0;
    while (processor < CPU_SETSIZE && !CPU_ISSET(processor, &saved))
        ++processor;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const pid_t child = fork();
    if (child == 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
        }
        _exit(0);
    }
    const ContentionSample before = readContentionSample();
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const ContentionSample after = readContentionSample();
    const ContentionFacts facts = contentionBetween(before, after);
    sched_setaffinity(0, sizeof saved, &saved);
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    ASSERT_GT(child, 0);
    EXPECT_EQ(facts.allowedProcessorCount, 1);
    EXPECT_EQ(facts.allowedProcessors, std::to_string(processor));
    EXPECT_GE(after.loadAverage, 0);
    EXPECT_GT(after.uptimeSeconds, before.uptimeSeconds);
    EXPECT_GE(after.stealSeconds, before.stealSeconds);
    bool childBusy = false;
    for (const BusyProcess& process : facts.busy)
        childBusy = childBusy || (process.pid == child && process.allowedProcessors == std::to_string(processor));
    EXPECT_TRUE(childBusy) << "the spinning child on processor " << processor;
}

}  // namespace
