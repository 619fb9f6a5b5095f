// A site's store of sessions fed by a real scheduler: four slurmd on this host and a PostgreSQL
// server of the test's own, and the nightly recipe of docs/fleet.md run by srun twice (two
// nights): every node runs benchlog run and adds its own results file to the server, the nodes
// at once. Each node's series then holds both nights, and a task run again adds nothing twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "testing/postgres_server.h"
#include "testing/program_builds.h"
#include "testing/program_runner.h"
#include "testing/slurm_cluster.h"
#include "testing/test_directory.h"

namespace {

std::string benchlogPath()
{
    return std::string(programDirectory) + "/benchlog";
}

// docs/fleet.md's task, with a short run (the recipe's own runs take minutes) and the night's
// date given, so that two nights can be run in one test.
std::string nightlyTask(const std::string& folder, const std::string& night)
{
    return "export ORVANE_DRIVES=\"${TMPDIR:-/tmp}/orvane-$SLURMD_NODENAME\" && mkdir -p \"$ORVANE_DRIVES/d\" && "
           "out=\"" + folder + "/nightly/$SLURMD_NODENAME-" + night + ".json\" && "
           "\"$0\" run --programs orvane --size 1 --repeat 3 -o \"$out\" >/dev/null && \"$0\" history add \"$out\"";
}

TEST(HistoryOnACluster, EveryNodeAddsItsOwnSessionToTheSitesStoreEveryNight)
{
    const std::string reason = clusterUnavailableReason();
    if (!reason.empty())
        GTEST_SKIP() << "no cluster: " << reason;
    TestDirectory directory;
    PostgresServer server = startPostgresServer(directory.path);
    if (server.url.empty())
        GTEST_SKIP() << server.problem;
    std::optional<RunningCluster> running;
    running.emplace(directory.path + "/cluster", 4);
    const SlurmCluster& cluster = running->cluster;
    ASSERT_TRUE(cluster.failure.empty()) << "the cluster did not start: " << cluster.failure;
    std::filesystem::create_directories(directory.path + "/scratch");
    std::filesystem::create_directories(directory.path + "/nightly");

    // srun passes the environment on to every task: BENCHLOG_DB names the site's store.
    const auto night = [&](const std::string& date) {
        RunOptions options;
        options.arguments = {"--chdir=" + directory.path, "--nodes=4", "--ntasks-per-node=1",
                             "--error=" + directory.path + "/nightly/%N.err", "sh", "-c",
                             nightlyTask(directory.path, date), benchlogPath()};
        options.environment = {{"TMPDIR", directory.path + "/scratch"}, {"BENCHLOG_DB", server.url}};
        options.timeoutSeconds = 240;
        return runProgram("srun", options);
    };
    for (const char* date : {"20261230", "20261231"}) {
        const ProgramRun ran = night(date);
        EXPECT_EQ(ran.exitStatus, 0) << date << ": " << describeEnding(ran) << ran.standardError << clusterLogs(cluster);
        EXPECT_EQ(std::count(ran.standardOutput.begin(), ran.standardOutput.end(), '\n'), 4) << ran.standardOutput;
    }
    // The second night's files added again, as a task run twice would: nothing stored twice.
    RunOptions again;
    again.arguments = {"history", "add", "--db", server.url};
    for (const auto& entry : std::filesystem::directory_iterator(directory.path + "/nightly"))
        if (entry.path().extension() == ".json" && entry.path().string().find("20261231") != std::string::npos)
            again.arguments.push_back(entry.path().string());
    const ProgramRun repeated = runProgram(benchlogPath(), again);
    EXPECT_EQ(repeated.exitStatus, 0) << repeated.standardError;
    EXPECT_EQ(repeated.standardOutput.find(": stored as"), std::string::npos) << repeated.standardOutput;

    RunOptions show;
    show.arguments = {"history", "show", "--db", server.url, "--json", "--figure", "total"};
    const ProgramRun shown = runProgram(benchlogPath(), show);
    ASSERT_EQ(shown.exitStatus, 0) << shown.standardError;
    const nlohmann::json document = nlohmann::json::parse(shown.standardOutput);
    std::map<std::string, std::size_t> sessionsOf;
    for (const nlohmann::json& series : document["series"])
        sessionsOf[series["node"].get<std::string>()] = series["sessions"].size();
    EXPECT_EQ(sessionsOf.size(), cluster.nodeNames.size()) << shown.standardOutput;
    for (const std::string& node : cluster.nodeNames)
        EXPECT_EQ(sessionsOf[node], 2u) << node;

    RunOptions check;
    check.arguments = {"history", "check", "--db", server.url, "--window", "1"};
    const ProgramRun checked = runProgram(benchlogPath(), check);
    EXPECT_TRUE(checked.exitStatus == 0 || checked.exitStatus == 1) << checked.standardError;
    running.reset();
    stopPostgresServer(server);
}

}  // namespace
