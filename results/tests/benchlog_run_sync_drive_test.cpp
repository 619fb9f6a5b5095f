// benchlog run on a drive whose writes are synchronous: a small ext4 image kept in memory (on
// /dev/shm) and mounted -o loop,sync, as a user tests a device rather than the page cache. The
// machine facts must say so, and the regime of each kind of pass with them. Needs root and loop
// devices; skipped with the reason where the machine has neither.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/machine_facts.h"
#include "testing/program_builds.h"
#include "testing/program_runner.h"
#include "testing/test_directory.h"

namespace {

using nlohmann::json;

ProgramRun runCommand(std::vector<std::string> words)
{
    RunOptions options;
    options.arguments.assign(words.begin() + 1, words.end());
    options.timeoutSeconds = 60;
    return runProgram(words.front(), options);
}

bool listsOption(const std::string& options, const std::string& option)
{
    return ("," + options + ",").find("," + option + ",") != std::string::npos;
}

// An ext4 image in memory and the folder it is mounted on. Whatever the test's end, the image is
// unmounted, its loop device detached and the image removed.
class LoopMount {
public:
    LoopMount()
    {
        char name[] = "/dev/shm/benchlog-sync-drive-XXXXXX";
        const int descriptor = mkstemp(name);
        if (descriptor < 0)
            return;
        close(descriptor);
        image = name;
        std::filesystem::resize_file(image, 16 * 1048576);
        const ProgramRun made = runCommand({"mkfs.ext4", "-q", "-F", image});
        if (made.exitStatus != 0)
            problem = "mkfs.ext4 could not make the image: " + made.standardError;
    }
    ~LoopMount()
    {
        unmount();
        if (image.empty())
            return;
        // mount -o loop detaches its device at the unmount; one left over is detached here.
        const ProgramRun left = runCommand({"losetup", "-j", image});
        std::istringstream lines(left.standardOutput);
        for (std::string line; std::getline(lines, line);)
            if (const std::size_t colon = line.find(':'); colon != std::string::npos)
                runCommand({"losetup", "-d", line.substr(0, colon)});
        std::filesystem::remove(image);
    }
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    // Empty when mounted, else why not.
    std::string mount(const std::string& options)
    {
        if (!problem.empty() || image.empty())
            return problem.empty() ? "no image could be made in /dev/shm" : problem;
        const ProgramRun mounted = runCommand({"mount", "-o", options, image, folder.path});
        if (mounted.exitStatus != 0)
            return "mount -o " + options + " failed: " + mounted.standardError;
        isMounted = true;
        return "";
    }
    void unmount()
    {
        if (isMounted)
            runCommand({"umount", folder.path});
        isMounted = false;
    }

    TestDirectory folder;  // the drive folders' parent: drive d is folder/d

private:
    std::string image;
    std::string problem;
    bool isMounted = false;
};

TEST(SynchronousDrive, ItsFactsAndTheRegimeOfEachKindOfPassSaySo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a loop device needs root";
    LoopMount drive;
    const std::string why = drive.mount("loop,sync");
    if (!why.empty())
        GTEST_SKIP() << "no loop device can be mounted here (" << why << ")";
    const std::string driveFolder = drive.folder.path + "/d";
    std::filesystem::create_directory(driveFolder);

    const DriveFacts facts = readDriveFacts(driveFolder);
    EXPECT_EQ(facts.fileSystem, "ext4");
    EXPECT_TRUE(listsOption(facts.mountOptions, "sync")) << facts.mountOptions;
    EXPECT_TRUE(listsOption(facts.mountOptions, "rw")) << facts.mountOptions;
    EXPECT_EQ(facts.synchronousWrites, std::optional<bool>(true));

    // One run of the smallest file: every write waits for the drive, so it takes a few seconds.
    TestDirectory outside;
    const std::string results = outside.path + "/results.json";
    RunOptions options;
    options.arguments = {"run", "--programs", "orvane", "--size", "1", "--repeat", "1", "-o", results};
    options.environment = {{"ORVANE_DRIVES", drive.folder.path}};
    const ProgramRun run = runProgram(std::string(programDirectory) + "/benchlog", options);
    ASSERT_EQ(run.exitStatus, 0) << describeEnding(run) << "\n" << run.standardError;
    const json document = json::parse(readWholeFile(results), nullptr, false);
    ASSERT_TRUE(document.is_object());
    const json& recorded = document["machine"]["drive"];
    EXPECT_EQ(recorded["synchronous_writes"], true);
    EXPECT_EQ(recorded["mount_options"], facts.mountOptions);
    EXPECT_EQ(document["regimes"]["orvane"], "writes: drive, reads: page cache");
    for (const json& entry : document["statistics"]) {
        // A write of 512 bytes waits for the drive: far above the clock's resolution.
        if (entry["figure"] == "seq_write" && entry["record_size"] == 512) {
            EXPECT_EQ(entry["regime"], "writes: drive") << entry;
        }
        if (entry["figure"] == "size_total" && entry["record_size"] == 512) {
            EXPECT_TRUE(entry["regime"].is_null()) << "both kinds of pass: no single regime; " << entry;
        }
        // The reads come from memory: "reads: page cache", or too short for the clock.
        if (entry["figure"] == "seq_read" && entry["regime"] != "below resolution") {
            EXPECT_EQ(entry["regime"], "reads: page cache") << entry;
        }
    }
    EXPECT_NE(run.standardOutput.find("orvane (1 run; writes: drive, reads: page cache)"), std::string::npos)
        << run.standardOutput;
    std::istringstream lines(run.standardOutput);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 100u) << line;

    // The same file system mounted without the option: writes through the cache again.
    drive.unmount();
    ASSERT_EQ(drive.mount("loop"), "");
    const DriveFacts plain = readDriveFacts(driveFolder);
    EXPECT_FALSE(listsOption(plain.mountOptions, "sync")) << plain.mountOptions;
    EXPECT_EQ(plain.synchronousWrites, std::optional<bool>(false));
}

}  // namespace
