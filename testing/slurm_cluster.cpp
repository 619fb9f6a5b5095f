// The cluster's daemons as children of the test, its configuration written into its folder, and
// its end: every daemon by PID, then a look through /proc for anything still carrying the
// cluster's SLURM_CONF.
#include "testing/slurm_cluster.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/free_ports.h"
#include "testing/program_runner.h"
#include "testing/system_tools.h"
#include "testing/test_directory.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The last lines of a file, for failure messages.
std::string tailOf(const std::string& path, std::size_t lineCount)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string text;
    for (std::size_t index = lines.size() > lineCount ? lines.size() - lineCount : 0; index < lines.size(); ++index)
        text += "    " + lines[index] + "\n";
    return text;
}

bool isRunning(ClusterDaemon& daemon)
{
    if (daemon.pid < 0)
        return false;
    int status = 0;
    if (waitpid(daemon.pid, &status, WNOHANG) == daemon.pid) {
        daemon.pid = -1;
        return false;
    }
    return true;
}

// Starts one daemon in the foreground of its own, as a child of this test. Everything the child
// needs is made before the fork, so it allocates nothing between fork and exec.
void startDaemon(SlurmCluster& cluster, const std::string& name, const std::string& path,
                 std::vector<std::string> arguments)
{
    ClusterDaemon daemon;
    daemon.name = name;
    std::string fileName = name;
    for (char& c : fileName)
        if (c == ' ')
            c = '-';
    daemon.logPath = cluster.folder + "/log/" + fileName + ".out";
    arguments.insert(arguments.begin(), path);
    std::vector<char*> argv;
    for (std::string& word : arguments)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // Should the test be killed, its daemons go with it rather than outlive it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        const int nothing = open("/dev/null", O_RDONLY);
        const int log = open(daemon.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (nothing < 0 || log < 0)
            _exit(127);
        dup2(nothing, 0);
        dup2(log, 1);
        dup2(log, 2);
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            std::signal(signalNumber, SIG_DFL);
        execv(argv[0], argv.data());
        _exit(127);
    }
    daemon.pid = child;
    cluster.daemons.push_back(daemon);
}

// A daemon that ended while the cluster came up, with its log; empty while all run.
std::string endedDaemon(SlurmCluster& cluster)
{
    for (ClusterDaemon& daemon : cluster.daemons)
        if (!isRunning(daemon))
            return daemon.name + " ended while the cluster started; its log ends:\n" + tailOf(daemon.logPath, 15);
    return "";
}

void takeOverEnvironment(SlurmCluster& cluster)
{
    std::vector<std::string> names;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("SLURM", 0) == 0 && text.find('=') != std::string::npos)
            names.push_back(text.substr(0, text.find('=')));
    }
    if (std::find(names.begin(), names.end(), "SLURM_CONF") == names.end())
        names.push_back("SLURM_CONF");
    for (const std::string& name : names) {
        const char* value = std::getenv(name.c_str());
        cluster.outerEnvironment.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        unsetenv(name.c_str());
    }
    setenv("SLURM_CONF", cluster.configPath.c_str(), 1);
}

void restoreEnvironment(SlurmCluster& cluster)
{
    for (const auto& [name, value] : cluster.outerEnvironment) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    cluster.outerEnvironment.clear();
}

void writeConfiguration(const SlurmCluster& cluster, const std::vector<int>& ports)
{
    const std::string& folder = cluster.folder;
    std::ostringstream text;
    // One controller and the nodes on this host; no accounting, no cgroups (proctrack/linuxproc
    // follows a step's processes by their parents, task/none binds nothing), so the cluster needs
    // no database and nothing of the host's own control groups.
    text << "ClusterName=benchtest\n"
         << "SlurmctldHost=localhost\n"
         << "SlurmctldPort=" << ports[0] << "\n"
         << "SlurmUser=root\n"
         << "SlurmdUser=root\n"
         << "AuthType=auth/munge\n"
         << "CredType=cred/munge\n"
         << "AuthInfo=socket=" << folder << "/munge/munge.socket\n"
         << "StateSaveLocation=" << folder << "/state\n"
         << "SlurmdSpoolDir=" << folder << "/spool/%n\n"
         << "SlurmctldPidFile=" << folder << "/state/slurmctld.pid\n"
         << "SlurmdPidFile=" << folder << "/spool/slurmd-%n.pid\n"
         << "SlurmctldLogFile=" << folder << "/log/slurmctld.log\n"
         << "SlurmdLogFile=" << folder << "/log/slurmd-%n.log\n"
         << "ProctrackType=proctrack/linuxproc\n"
         << "TaskPlugin=task/none\n"
         << "JobAcctGatherType=jobacct_gather/none\n"
         << "AccountingStorageType=accounting_storage/none\n"
         << "JobCompType=jobcomp/none\n"
         << "SwitchType=switch/none\n"
         << "MpiDefault=none\n"
         << "SchedulerType=sched/builtin\n"
         << "SelectType=select/linear\n"
         // Two processors per node whatever this host has: two tasks on one node is a case the
         // tests try, and a CI machine may have a single core.
         << "SlurmdParameters=config_overrides\n"
         << "ReturnToService=2\n";
    for (std::size_t index = 0; index < cluster.nodeNames.size(); ++index)
        text << "NodeName=" << cluster.nodeNames[index] << " NodeHostname=localhost Port=" << ports[index + 1]
             << " CPUs=2 State=UNKNOWN\n";
    text << "PartitionName=all Nodes=ALL Default=YES MaxTime=INFINITE State=UP\n";
    writeWholeFile(cluster.configPath, text.str());
}

// Every node's state as sinfo prints it, "n1 idle\nn2 idle\n..."; empty while the controller
// does not answer.
std::string nodeStates()
{
    RunOptions options;
    options.arguments = {"-h", "-N", "-o", "%N %T"};
    options.timeoutSeconds = 10;
    const ProgramRun run = runProgram("sinfo", options);
    return run.exitStatus == 0 ? run.standardOutput : "";
}

bool allIdle(const SlurmCluster& cluster, const std::string& states)
{
    for (const std::string& node : cluster.nodeNames)
        if (states.find(node + " idle\n") == std::string::npos)
            return false;
    return true;
}

// One attempt with one set of ports; false, with cluster.failure said, when it did not come up.
// Waits, every pause, until ready() holds; false with cluster.failure set when a daemon ended
// first or the deadline passed, then naming what was awaited and what late() tells of it.
bool awaitCluster(SlurmCluster& cluster, const std::function<bool()>& ready, Clock::time_point deadline,
                  std::chrono::milliseconds pause, const std::function<std::string()>& late)
{
    while (!ready()) {
        cluster.failure = endedDaemon(cluster);
        if (!cluster.failure.empty())
            return false;
        if (Clock::now() > deadline) {
            cluster.failure = late();
            return false;
        }
        std::this_thread::sleep_for(pause);
    }
    return true;
}

bool startOnce(SlurmCluster& cluster, const Clock::time_point started)
{
    std::string failure;
    const std::vector<int> ports = freeTcpPorts(static_cast<int>(cluster.nodeNames.size()) + 1, failure);
    if (ports.empty()) {
        cluster.failure = "no free port for the daemons: " + failure;
        return false;
    }
    writeConfiguration(cluster, ports);

    const std::string mungeFolder = cluster.folder + "/munge";
    const std::string socketPath = mungeFolder + "/munge.socket";
    // --force: munged also refuses a socket below a folder others cannot pass through, which a
    // private TMPDIR is; this realm's key and socket are the test's alone, and its clients root.
    startDaemon(cluster, "munged", findSystemTool("munged"),
                {"--foreground", "--force", "--key-file=" + mungeFolder + "/munge.key", "--socket=" + socketPath,
                 "--pid-file=" + mungeFolder + "/munged.pid", "--seed-file=" + mungeFolder + "/munged.seed",
                 "--log-file=" + cluster.folder + "/log/munged.log"});
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    if (!awaitCluster(
            cluster, [&] { return access(socketPath.c_str(), F_OK) == 0; }, deadline, std::chrono::milliseconds(5),
            [&] { return "munged made no socket in 30 s; its log ends:\n" + tailOf(cluster.daemons[0].logPath, 15); }))
        return false;

    // The scheduler's clients and slurmd wait a whole second before they try a controller
    // again, so the controller is given its moment to listen before anyone asks it.
    startDaemon(cluster, "slurmctld", findSystemTool("slurmctld"), {"-D", "-i"});
    if (!awaitCluster(
            cluster, [&] { return tcpPortListening(ports[0]); }, deadline, std::chrono::milliseconds(2), [&] {
                return "slurmctld did not listen on its port in 30 s; its log ends:\n" +
                       tailOf(cluster.daemons[1].logPath, 15);
            }))
        return false;
    for (const std::string& node : cluster.nodeNames)
        startDaemon(cluster, "slurmd " + node, findSystemTool("slurmd"), {"-D", "-N", node});
    std::string states;
    if (!awaitCluster(
            cluster, [&] { return allIdle(cluster, states = nodeStates()); }, deadline, std::chrono::milliseconds(10),
            [&] { return "the nodes were not all idle in 30 s; sinfo says:\n" + states + clusterLogs(cluster); }))
        return false;
    cluster.startSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    cluster.failure.clear();
    return true;
}

// The processes, anywhere on this host, whose environment names this cluster's configuration:
// the daemons, slurmstepd and the tasks of its steps.
std::vector<pid_t> processesOfCluster(const SlurmCluster& cluster)
{
    const std::string mark = "SLURM_CONF=" + cluster.configPath;
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return found;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0 || pid == getpid())
            continue;
        const std::string environment = readWholeFile("/proc/" + std::string(entry->d_name) + "/environ");
        std::size_t at = 0;
        for (std::size_t next; at < environment.size(); at = next + 1) {
            next = environment.find('\0', at);
            if (next == std::string::npos)
                next = environment.size();
            if (environment.compare(at, next - at, mark) == 0) {
                found.push_back(static_cast<pid_t>(pid));
                break;
            }
        }
    }
    closedir(proc);
    return found;
}

// The daemons' own children that outlived them were handed to this test, and so was srun's
// shepherd, which ends just after srun; those that have ended wait here to be reaped.
void reapEndedOrphans()
{
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return;
    std::vector<pid_t> children;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::istringstream list(readWholeFile("/proc/self/task/" + std::string(entry->d_name) + "/children"));
        for (pid_t pid; list >> pid;)
            children.push_back(pid);
    }
    closedir(tasks);
    for (pid_t pid : children) {
        // "PID (COMM) STATE ...": only ended processes of the scheduler, never another child
        // of the test that it will wait for itself.
        const std::string stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t open = stat.find(" (");
        const std::size_t close = stat.rfind(") ");
        if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size())
            continue;
        const std::string command = stat.substr(open + 2, close - open - 2);
        if (stat[close + 2] == 'Z' && (command.rfind("slurm", 0) == 0 || command == "munged" || command == "srun"))
            waitpid(pid, nullptr, WNOHANG);
    }
}

std::string describeProcess(pid_t pid)
{
    std::string commandLine = readWholeFile("/proc/" + std::to_string(pid) + "/cmdline");
    for (char& c : commandLine)
        if (c == '\0')
            c = ' ';
    return std::to_string(pid) + " " + commandLine;
}

// Ends the daemons of names (all when empty) by PID: TERM, a few seconds, then KILL.
void endDaemons(SlurmCluster& cluster, bool (*chosen)(const ClusterDaemon&))
{
    for (ClusterDaemon& daemon : cluster.daemons)
        if (chosen(daemon) && isRunning(daemon))
            kill(daemon.pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    for (ClusterDaemon& daemon : cluster.daemons) {
        while (chosen(daemon) && isRunning(daemon) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (chosen(daemon) && isRunning(daemon)) {
            kill(daemon.pid, SIGKILL);
            waitpid(daemon.pid, nullptr, 0);
            daemon.pid = -1;
        }
    }
}

}  // namespace

std::string clusterUnavailableReason()
{
    if (geteuid() != 0)
        return "the scheduler's daemons are started as root, and this test does not run as root";
    for (const char* tool : {"munged", "slurmctld", "slurmd", "srun", "sinfo"})
        if (findSystemTool(tool).empty())
            return std::string(tool) +
                   " is not installed (scripts/packages lists munge, slurmctld, slurmd and slurm-client)";
    return "";
}

void startCluster(SlurmCluster& cluster, const std::string& folder, int nodeCount)
{
    cluster.folder = folder;
    cluster.configPath = folder + "/slurm.conf";
    for (int index = 1; index <= nodeCount; ++index) {
        std::string name = "n";
        name += std::to_string(index);  // GCC 12 misreads "n" + to_string as an overlapping copy
        cluster.nodeNames.push_back(name);
    }
    // munged refuses a key others can read.
    chmod(folder.c_str(), 0755);
    for (const char* part : {"munge", "state", "spool", "log"})
        std::filesystem::create_directories(folder + "/" + part);
    std::string key(1024, '\0');
    std::ifstream("/dev/urandom", std::ios::binary).read(key.data(), static_cast<std::streamsize>(key.size()));
    writeWholeFile(folder + "/munge/munge.key", key);
    chmod((folder + "/munge/munge.key").c_str(), 0400);

    // A slurmstepd whose slurmd has ended is reparented to the nearest reaper: this test, which
    // can then end it by PID instead of leaving it to the host's init.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    takeOverEnvironment(cluster);
    const auto started = Clock::now();
    // Another test may take a probed port before a daemon binds it; the daemon then ends at
    // once, and the next attempt has other ports.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (startOnce(cluster, started))
            return;
        const std::string failure = cluster.failure;
        stopCluster(cluster);
        takeOverEnvironment(cluster);
        std::filesystem::remove_all(folder + "/state");
        std::filesystem::create_directories(folder + "/state");
        cluster.failure = failure;
    }
    restoreEnvironment(cluster);
}

std::string stopCluster(SlurmCluster& cluster)
{
    // The node daemons and the controller first, munged last: they ask it to sign their last
    // messages.
    endDaemons(cluster, [](const ClusterDaemon& daemon) { return daemon.name != "munged"; });
    endDaemons(cluster, [](const ClusterDaemon& daemon) { return daemon.name == "munged"; });
    cluster.daemons.clear();

    // What the daemons started ends with them (slurmscriptd with the controller, a step's
    // slurmstepd when its tasks have ended); a moment is allowed for that.
    std::string leftovers;
    if (!cluster.configPath.empty()) {
        const auto deadline = Clock::now() + std::chrono::seconds(3);
        std::vector<pid_t> remaining = processesOfCluster(cluster);
        while (!remaining.empty() && Clock::now() < deadline) {
            for (pid_t pid : remaining)
                waitpid(pid, nullptr, WNOHANG);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            remaining = processesOfCluster(cluster);
        }
        for (pid_t pid : remaining) {
            leftovers += "    " + describeProcess(pid) + "\n";
            kill(pid, SIGKILL);
        }
        for (pid_t pid : remaining)
            waitpid(pid, nullptr, 0);
        reapEndedOrphans();
    }
    restoreEnvironment(cluster);
    return leftovers;
}

std::string clusterLogs(const SlurmCluster& cluster)
{
    std::string text;
    for (const ClusterDaemon& daemon : cluster.daemons)
        text += daemon.name + " (" + daemon.logPath + "):\n" + tailOf(daemon.logPath, 10);
    return text;
}

RunningCluster::RunningCluster(const std::string& folder, int nodeCount)
{
    startCluster(cluster, folder, nodeCount);
}

RunningCluster::~RunningCluster()
{
    const std::string leftovers = stopCluster(cluster);
    if (!leftovers.empty())
        ADD_FAILURE() << "still running after the cluster was stopped (now killed):\n" << leftovers;
}
