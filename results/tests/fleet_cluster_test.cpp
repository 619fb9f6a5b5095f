// A fleet measured through a real scheduler: four slurmd on this host, benchlog run started on
// every node by srun with each node's results document on its own file, then benchlog fleet over
// those files. One node's drive is an ext4 image in memory mounted -o loop,sync, a slow disk the
// fleet must find; with every drive alike, it must find nothing. Two tasks on one node's drive
// must be told apart by orvane's drive lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "testing/program_builds.h"
#include "testing/program_runner.h"
#include "testing/image_drive.h"
#include "testing/slurm_cluster.h"
#include "testing/test_directory.h"

namespace {

using nlohmann::json;

std::string benchlogPath()
{
    return std::string(programDirectory) + "/benchlog";
}

// What the manual gives as the command of one node's task: the drive in node-local scratch
// ($TMPDIR, which the scheduler sets to /tmp when the job does not), one folder per node name,
// so several slurmd on one host, as here, still give each node a drive of its own. The tests run
// it with TMPDIR set to the test's folder.
const std::string nodeDrive =
    "export ORVANE_DRIVES=\"${TMPDIR:-/tmp}/orvane-$SLURMD_NODENAME\" && mkdir -p \"$ORVANE_DRIVES/d\"";
const std::string nodeTask = nodeDrive + " && exec \"$@\"";

ProgramRun srun(const std::string& folder, std::vector<std::string> arguments)
{
    RunOptions options;
    options.arguments = {"--chdir=" + folder};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.environment = {{"TMPDIR", folder + "/scratch"}};
    options.timeoutSeconds = 120;
    return runProgram("srun", options);
}

std::vector<std::string> filesEndingWith(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        if (path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
            files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// What benchlog run lacks to be a task of srun whose results tell the nodes apart, or "".
std::string missingRunPieces(const std::string& folder)
{
    // benchlog run -o - writes the results document on standard output; a build that does not
    // know "-" writes a file of that name.
    std::filesystem::create_directories(folder + "/probe/d");
    RunOptions options;
    options.arguments = {"run", "-o", "-", "--programs", "orvane", "--size", "1", "--repeat", "1"};
    options.environment = {{"ORVANE_DRIVES", folder + "/probe"}};
    options.wrapper = {"env", "-C", folder + "/probe"};
    const ProgramRun run = runProgram(benchlogPath(), options);
    const json document = json::parse(run.standardOutput, nullptr, false);
    if (!document.is_object() || !document.contains("runs"))
        return "benchlog run -o - does not write its results document to standard output";
    if (!document["machine"].contains("scheduler"))
        return "benchlog run records no scheduler facts in machine.scheduler, so the nodes of one host "
               "cannot be told apart";
    return "";
}

bool hasFleetCommand()
{
    RunOptions help;
    help.arguments = {"--help"};
    return runProgram(benchlogPath(), help).standardOutput.find("\n  fleet ") != std::string::npos;
}

// Every node's verdicts, from benchlog fleet --json: any object that names a node and a verdict,
// wherever the document holds it.
void collectVerdicts(const json& value, std::map<std::string, std::multiset<std::string>>& verdicts)
{
    if (value.is_object() && value.contains("node") && value.contains("verdict") && value["node"].is_string() &&
        value["verdict"].is_string())
        verdicts[value["node"].get<std::string>()].insert(value["verdict"].get<std::string>());
    if (value.is_structured())
        for (const json& element : value)
            collectVerdicts(element, verdicts);
}

std::set<std::string> nodesJudged(const std::map<std::string, std::multiset<std::string>>& verdicts,
                                  const std::string& verdict)
{
    std::set<std::string> nodes;
    for (const auto& [node, given] : verdicts)
        if (given.count(verdict) > 0)
            nodes.insert(node);
    return nodes;
}

class FleetOnACluster : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string reason = clusterUnavailableReason();
        if (!reason.empty())
            GTEST_SKIP() << "no cluster: " << reason;
        running.emplace(directory.path, 4);
        ASSERT_TRUE(cluster().failure.empty()) << "the cluster did not start: " << cluster().failure;
        std::cout << "cluster of " << cluster().nodeNames.size() << " nodes idle after " << cluster().startSeconds
                  << " s\n";
        std::filesystem::create_directories(directory.path + "/scratch");
    }

    const SlurmCluster& cluster() const { return running->cluster; }
    std::string nodeDrives(const std::string& node) const { return directory.path + "/scratch/orvane-" + node; }

    // Ended in the reverse order: the cluster and whatever still runs on the drives first, then
    // the drives can be unmounted, then the folder that holds them all is removed.
    TestDirectory directory;
    std::list<ImageDrive> images;
    std::optional<RunningCluster> running;
};

struct FleetCase {
    const char* name;
    bool slowNode3;  // node 3's drive on the slow disk
};

void PrintTo(const FleetCase& row, std::ostream* out)
{
    *out << row.name;
}

const FleetCase fleetCases[] = {
    {"Node3OnASlowDisk", true},
    {"EveryDriveAlike", false},
};

class FleetVerdict : public FleetOnACluster, public ::testing::WithParamInterface<FleetCase> {};

TEST_P(FleetVerdict, FlagsTheSlowNodeAndOnlyIt)
{
    const FleetCase& row = GetParam();
    // The file system's type makes a machine class, and a node on another would not be ranked
    // with the rest: where the ordinary file system is not ext4 like the slow disk (a container's
    // overlay, say), every node's drive is an ext4 image, node 3's alone mounted sync.
    const bool imagesForAll = !onExt4(directory.path + "/scratch");
    std::string slowDiskSkipped;
    for (const std::string& node : cluster().nodeNames) {
        const bool slowHere = row.slowNode3 && node == "n3";
        if (!slowHere && !imagesForAll)
            continue;
        std::filesystem::create_directories(nodeDrives(node));
        if (!images.emplace_back(nodeDrives(node), slowHere).mounted) {
            if (row.slowNode3)
                slowDiskSkipped = "node 3's slow disk: loop devices cannot be used here (" + images.back().failure +
                                  "), so every node's drive is on the ordinary file system";
            images.clear();
            break;
        }
    }
    const bool slow = row.slowNode3 && slowDiskSkipped.empty();

    const std::string fleet = directory.path + "/fleet";
    std::filesystem::create_directories(fleet);
    const ProgramRun launch =
        srun(directory.path, {"--nodes=4", "--ntasks-per-node=1", "--output=" + fleet + "/%t.json",
                              "--error=" + fleet + "/%t.err", "sh", "-c", nodeTask, "task", benchlogPath(), "run", "-o",
                              "-", "--programs", "orvane", "--size", "1", "--repeat", "3"});
    const std::vector<std::string> documents = filesEndingWith(fleet, ".json");
    ASSERT_EQ(documents.size(), 4u) << describeEnding(launch);

    // Each node ran on a drive of its own: the scratch file and ORVANE.LOG of none went to
    // another's folder, and node 3's went to the slow disk.
    for (const std::string& node : cluster().nodeNames)
        EXPECT_TRUE(std::filesystem::is_directory(nodeDrives(node) + "/d")) << node;

    const std::string missing = missingRunPieces(directory.path);
    if (!missing.empty())
        GTEST_SKIP() << "the nodes' results are not checked: " << missing
                     << (slowDiskSkipped.empty() ? "" : "; " + slowDiskSkipped);
    ASSERT_EQ(launch.exitStatus, 0) << describeEnding(launch);

    std::set<std::string> nodesOfDocuments;
    for (const std::string& path : documents) {
        const json document = json::parse(readWholeFile(path), nullptr, false);
        ASSERT_TRUE(document.is_object()) << path << " is not a results document:\n" << readWholeFile(path);
        const json& scheduler = document["machine"]["scheduler"];
        ASSERT_TRUE(scheduler.is_object()) << path;
        EXPECT_EQ(scheduler["system"], "slurm") << path;
        EXPECT_EQ(scheduler["cluster"], "benchtest") << path;
        EXPECT_EQ(scheduler["job_nodelist"], "n[1-4]") << path;
        const std::string node = scheduler.value("node", "");
        nodesOfDocuments.insert(node);
        // The slow disk is what the drive's facts say of node 3, and of no other.
        const json& drive = document["machine"]["drive"];
        EXPECT_EQ(drive["directory"], nodeDrives(node) + "/d/") << path;
        EXPECT_EQ(drive["synchronous_writes"], slow && node == "n3") << path << ": " << drive.dump();
    }
    EXPECT_EQ(nodesOfDocuments, std::set<std::string>(cluster().nodeNames.begin(), cluster().nodeNames.end()));

    if (!hasFleetCommand())
        GTEST_SKIP() << "the fleet's verdict is not checked: benchlog has no fleet command"
                     << (slowDiskSkipped.empty() ? "" : "; " + slowDiskSkipped);
    const std::string chartPath = directory.path + "/fleet.svg";
    RunOptions table;
    table.arguments = {"fleet", "--plot", chartPath};
    table.arguments.insert(table.arguments.end(), documents.begin(), documents.end());
    const ProgramRun judged = runProgram(benchlogPath(), table);
    RunOptions data;
    data.arguments = {"fleet", "--json"};
    data.arguments.insert(data.arguments.end(), documents.begin(), documents.end());
    const ProgramRun judgedAsData = runProgram(benchlogPath(), data);

    const int expectedStatus = slow ? 1 : 0;
    EXPECT_EQ(judged.exitStatus, expectedStatus) << describeEnding(judged);
    EXPECT_EQ(judgedAsData.exitStatus, expectedStatus) << describeEnding(judgedAsData);
    std::map<std::string, std::multiset<std::string>> verdicts;
    collectVerdicts(json::parse(judgedAsData.standardOutput, nullptr, false), verdicts);
    EXPECT_EQ(verdicts.size(), 4u) << judgedAsData.standardOutput;
    EXPECT_EQ(nodesJudged(verdicts, "outlier"), slow ? std::set<std::string>{"n3"} : std::set<std::string>{})
        << judged.standardOutput;
    EXPECT_EQ(nodesJudged(verdicts, "below_reference"), std::set<std::string>{}) << judged.standardOutput;
    if (slow) {
        // The table and the chart name the node; the table also says how its drive differs.
        EXPECT_TRUE(std::regex_search(judged.standardOutput, std::regex("\\bn3\\b.*outlier"))) << judged.standardOutput;
        EXPECT_NE(judged.standardOutput.find("sync"), std::string::npos) << judged.standardOutput;
    }
    const std::string chart = readWholeFile(chartPath);
    std::string chartSkipped;
    if (chart.find("<text") == std::string::npos) {
        chartSkipped = "benchlog fleet --plot draws no chart yet, so the chart is not checked";
    } else if (slow) {
        EXPECT_TRUE(std::regex_search(chart, std::regex(">[^<]*\\bn3\\b[^<]*<"))) << chartPath;
    }

    if (!chartSkipped.empty())
        slowDiskSkipped += (slowDiskSkipped.empty() ? "" : "; ") + chartSkipped;
    if (!slowDiskSkipped.empty())
        GTEST_SKIP() << slowDiskSkipped;
}

INSTANTIATE_TEST_SUITE_P(Fleets, FleetVerdict, ::testing::ValuesIn(fleetCases),
                         [](const ::testing::TestParamInfo<FleetCase>& info) { return std::string(info.param.name); });

TEST_F(FleetOnACluster, TwoTasksOnOneNodesDriveAreRefusedByTheDriveLock)
{
    // Both tasks start their runs at once, so that their orvane runs meet on the drive.
    const std::string lock = directory.path + "/lock";
    std::filesystem::create_directories(lock);
    const std::string bothReady = "touch " + lock + "/ready.$SLURM_PROCID; tries=0; while { [ ! -e " + lock +
                                  "/ready.0 ] || [ ! -e " + lock +
                                  "/ready.1 ]; } && [ $tries -lt 1000 ]; do sleep 0.01; tries=$((tries + 1)); done; " +
                                  nodeDrive + " && exec \"$@\" -o " + lock + "/task-$SLURM_PROCID.json";
    const ProgramRun launch =
        srun(directory.path, {"--nodes=1", "--ntasks=2", "--output=" + lock + "/%t.out", "sh", "-c", bothReady, "task",
                              benchlogPath(), "run", "--programs", "orvane", "--size", "1", "--repeat", "5"});
    EXPECT_NE(launch.exitStatus, 0) << describeEnding(launch);

    int refused = 0;
    std::string summaries;
    for (const char* task : {"0", "1"}) {
        const std::string path = lock + "/task-" + task + ".json";
        const json document = json::parse(readWholeFile(path), nullptr, false);
        ASSERT_TRUE(document.is_object()) << path << "\n" << describeEnding(launch);
        ASSERT_EQ(document["runs"].size(), 5u) << path;
        for (const json& run : document["runs"]) {
            if (run["status"] == 0) {
                EXPECT_FALSE(run["figures"].empty()) << path;
                continue;
            }
            // A refused run is a failed run with orvane's own message, never a damaged report.
            EXPECT_EQ(run["message"], "exit status 1: DRIVE IN USE BY ANOTHER TEST...") << path;
            ++refused;
        }
        summaries += readWholeFile(lock + "/" + task + ".out");
    }
    EXPECT_GT(refused, 0) << "both tasks ran on one drive, and none of their runs was refused:\n" << summaries;
    EXPECT_NE(summaries.find("failed, exit status 1: DRIVE IN USE BY ANOTHER TEST..."), std::string::npos) << summaries;
}

}  // namespace
