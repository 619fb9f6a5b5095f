// End-to-end runs of every orvane build in a temporary drive folder: complete runs on the console
// and to the log file, and every way a run ends early.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <sys/stat.h>

#include "disk/tests/orvane_expectations.h"

namespace {

namespace fs = std::filesystem;

// Every test below runs once for each build, and GetParam() is that build. GoogleTest makes a new
// fixture object for each test, so drives starts anew and no test sees what another one left.
class OrvaneRun : public ::testing::TestWithParam<ProgramBuild> {
protected:
    // The check sits in SetUp because a skip or a fatal failure there keeps the test body from
    // running at all.
    void SetUp() override { SKIP_UNLESS_RUNNABLE(GetParam()); }

    // Runs the build against the fixture's own drives, so successive calls in one test see the
    // files the earlier runs left; the log test depends on that. Tests that change the
    // environment, the time limit or the file size limit build their RunOptions themselves.
    ProgramRun run(const std::vector<std::string>& arguments)
    {
        return runProgram(programPath(GetParam()), orvaneOptions(drives, arguments));
    }

    DriveRoot drives;
};

// Builds the text the results heading is expected to show. %e pads the day with a space rather
// than a zero, so time 0 gives "Thu Jan  1 00:00:00 1970" with two spaces before the 1.
std::string utcTimestamp(std::time_t when)
{
    std::tm broken{};
    gmtime_r(&when, &broken);
    char text[64];
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &broken);
    return text;
}

TEST_P(OrvaneRun, ConsoleRunReportsEveryPassAndLeavesNothing)
{
    struct ConsoleCase {
        const char* row;
        std::vector<std::string> arguments;
        bool driveIsLink;
    };
    const ConsoleCase cases[] = {
        {"lower-case drive", {"d", "1"}, false},
        {"upper-case drive, console switch", {"D", "10", "0"}, false},
        {"drive folder is a link", {"d", "1"}, true},
    };
    for (const ConsoleCase& row : cases) {
        // Each row gets its own root instead of the fixture's drives, so the link made for one row
        // cannot reach the next.
        DriveRoot local;
        if (row.driveIsLink) {
            // The name must be free before the link can take it. fs::remove deletes a folder only
            // when it is empty and throws otherwise.
            fs::remove(local.drive());
            fs::create_directory(local.root.path + "/mounted");
            fs::create_directory_symlink(local.root.path + "/mounted", local.drive());
        }
        RunOptions options = orvaneOptions(local, row.arguments);
        // The program prints local time; with TZ set to UTC its heading can be compared with
        // utcTimestamp, whatever the zone of the test machine.
        options.environment.emplace_back("TZ", "UTC");
        const std::time_t before = std::time(nullptr);
        const ProgramRun result = runProgram(programPath(GetParam()), options);
        const std::time_t after = std::time(nullptr);

        ASSERT_EQ(result.exitStatus, 0) << row.row << ": " << describeEnding(result);
        const std::string opening = orvaneBanner + progressText();
        // This has to stop the test: if the output were shorter than the opening, the substr below
        // would throw.
        ASSERT_EQ(result.standardOutput.compare(0, opening.size(), opening), 0) << row.row << ":\n" << result.standardOutput;
        std::string timestamp;
        // All rows expect 1 MB and an upper-case D: of the size "10" only the first character
        // counts, and a drive typed as d is shown as D.
        EXPECT_TRUE(isResultsBlock(result.standardOutput.substr(opening.size()), 1, 'D', &timestamp)) << row.row;
        // The heading shows when the run started.
        bool startTime = false;
        // The run may cross a second, so each second from before to after is tried. With before
        // 100 and after 102, the headings for 100, 101 and 102 are all accepted.
        for (std::time_t when = before; when <= after; ++when)
            startTime = startTime || timestamp == utcTimestamp(when);
        EXPECT_TRUE(startTime) << row.row << ": heading time " << timestamp << ", run started " << utcTimestamp(before);
        EXPECT_EQ(result.standardError, "") << row.row;
        const std::vector<std::string> expectedTree =
            row.driveIsLink ? std::vector<std::string>{"d", "mounted"} : std::vector<std::string>{"d"};
        EXPECT_EQ(treeOf(local.root.path), expectedTree) << row.row << ": no scratch file and no log remain";
    }
}

TEST_P(OrvaneRun, LogRunsAppendOneBlockEach)
{
    // With the log selected, the console shows progress and a closing message but no results
    // block; that goes to the file.
    const std::string console = orvaneBanner + progressText() + logCompleteText;

    const ProgramRun first = run({"d", "1", "1"});
    ASSERT_EQ(first.exitStatus, 0) << describeEnding(first);
    EXPECT_EQ(first.standardOutput, console);
    const std::string afterFirst = readWholeFile(drives.logPath());
    // Stops the test when the log is no longer than the separator, because the size subtraction
    // below is unsigned and would wrap around for a shorter file.
    ASSERT_GT(afterFirst.size(), logSeparator.size());
    EXPECT_EQ(afterFirst.substr(afterFirst.size() - logSeparator.size()), logSeparator);
    EXPECT_TRUE(isResultsBlock(afterFirst.substr(0, afterFirst.size() - logSeparator.size()), 1, 'D'));

    // An empty log switch selects the log file too; the second block follows the first.
    const ProgramRun second = run({"d", "10", ""});
    ASSERT_EQ(second.exitStatus, 0) << describeEnding(second);
    EXPECT_EQ(second.standardOutput, console);
    const std::string afterSecond = readWholeFile(drives.logPath());
    // Comparing the whole old content as a prefix shows that the second run appended and did not
    // rewrite. It must be an ASSERT, since the substr that follows throws if the file has shrunk.
    ASSERT_EQ(afterSecond.compare(0, afterFirst.size(), afterFirst), 0) << "the first block must stay first";
    const std::string added = afterSecond.substr(afterFirst.size());
    ASSERT_GT(added.size(), logSeparator.size());
    EXPECT_EQ(added.substr(added.size() - logSeparator.size()), logSeparator);
    EXPECT_TRUE(isResultsBlock(added.substr(0, added.size() - logSeparator.size()), 1, 'D'));
    EXPECT_EQ(treeOf(drives.root.path), (std::vector<std::string>{"d", "d/ORVANE.LOG"}));
}

// A digit as drive ends the run right after the banner with status 1, even when a size and a log
// switch follow. The tree is checked once after both runs, which is enough because they share one
// root.
TEST_P(OrvaneRun, DigitGivenAsDriveCancels)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"5"}, std::vector<std::string>{"0", "1", "1"}}) {
        const ProgramRun result = run(arguments);
        EXPECT_EQ(result.exitStatus, 1) << arguments[0] << ": " << describeEnding(result);
        EXPECT_EQ(result.standardOutput, orvaneBanner) << arguments[0];
    }
    EXPECT_EQ(treeOf(drives.root.path), std::vector<std::string>{"d"});
}

TEST_P(OrvaneRun, CharacterThatNamesNoDriveFailsTheOpen)
{
    // Folders named like the refused characters exist, so only the mapping can refuse them; an
    // empty name must not land in the drives folder itself.
    fs::create_directory(drives.root.path + "/*");
    // The folder is named by the single byte C3 because only the first byte of the two-byte
    // argument in the last row counts as the drive.
    fs::create_directory(drives.root.path + "/\xC3");
    // Taken after the folders are planted, so each row can demand that its run neither created nor
    // removed anything.
    const std::vector<std::string> before = treeOf(drives.root.path);
    struct MissingCase {
        const char* row;
        std::string drive;
    };
    const MissingCase cases[] = {
        {"letter without a folder", "q"},
        {"asterisk", "*"},
        {"empty first argument", ""},
        {"byte above 127", "\xC3\xA9"},
    };
    for (const MissingCase& row : cases) {
        const ProgramRun result = run({row.drive, "1"});
        EXPECT_EQ(result.exitStatus, 1) << row.row << ": " << describeEnding(result);
        EXPECT_EQ(result.standardOutput, orvaneBanner + startingText + "\nERROR OPENING TEST FILE...\n") << row.row;
        EXPECT_EQ(treeOf(drives.root.path), before) << row.row;
    }
}

// Only a plain file of one name at the scratch name is ours to cut and delete: anything else is
// refused and left as it stands.
TEST_P(OrvaneRun, PlantedLinkOrFolderAtTheScratchNameIsRefused)
{
    struct PlantedCase {
        const char* row;
        const char* plant;  // "link", "dangling link", "hard link", "fifo", "folder"
    };
    const PlantedCase cases[] = {{"link to a file", "link"},
                                 {"dangling link", "dangling link"},
                                 {"a second name of a file (hard link)", "hard link"},
                                 {"FIFO, which would hold the writes for ever", "fifo"},
                                 {"folder", "folder"}};
    for (const PlantedCase& row : cases) {
        DriveRoot local;
        const std::string precious = local.root.path + "/precious";
        const std::string plant = row.plant;
        // In these two rows a real file stands behind the planted name and its content must
        // survive. In the others precious must not exist at the end, which for the dangling link
        // shows that the open did not create a file through it.
        const bool keepsPrecious = plant == "link" || plant == "hard link";
        if (keepsPrecious)
            writeWholeFile(precious, "results of last year");
        if (plant == "link" || plant == "dangling link")
            fs::create_symlink(precious, local.scratchPath());
        else if (plant == "hard link")
            fs::create_hard_link(precious, local.scratchPath());
        else if (plant == "fifo")
            ASSERT_EQ(mkfifo(local.scratchPath().c_str(), 0666), 0) << row.row;
        else
            fs::create_directory(local.scratchPath());
        const std::vector<std::string> before = treeOf(local.root.path);
        // The last argument selects the log, so the check for an absent log file at the end of the
        // row means something.
        RunOptions options = orvaneOptions(local, {"d", "1", "1"});
        options.timeoutSeconds = 30;  // a run takes well under a second; a FIFO must not hold it
        const ProgramRun result = runProgram(programPath(GetParam()), options);
        EXPECT_EQ(result.exitStatus, 1) << row.row << ": " << describeEnding(result);
        EXPECT_EQ(result.standardOutput, orvaneBanner + startingText + "\nERROR OPENING TEST FILE...\n") << row.row;
        EXPECT_EQ(treeOf(local.root.path), before) << row.row << ": the name is left as it stood";
        // The tree lists names only, so a file emptied through the link would still match it; the
        // content needs its own check.
        if (keepsPrecious)
            EXPECT_EQ(readWholeFile(precious), "results of last year") << row.row;
        else
            EXPECT_FALSE(fs::exists(fs::symlink_status(precious))) << row.row << ": the link's target was created";
        EXPECT_FALSE(fs::exists(local.logPath())) << row.row << ": no log entry for a failed run";
    }
}

TEST_P(OrvaneRun, FullDriveDuringSequentialWriteLeavesThePartialFile)
{
    // 195 records of 512 bytes fit below the limit; the 196th is cut to 160 bytes.
    RunOptions options = orvaneOptions(drives, {"d", "1", "1"});
    // The limit is below the 1048576 bytes of a 1 MB scratch file, so the very first pass cannot
    // finish.
    options.fileSizeLimit = 100000;
    const ProgramRun result = runProgram(programPath(GetParam()), options);
    EXPECT_EQ(result.exitStatus, 1) << describeEnding(result);
    EXPECT_EQ(result.standardOutput,
              orvaneBanner + startingText + "\nSequential write test...\n" + "\nERROR WRITING TO TEST FILE...\n");
    // 0x5A is the fill of the sequential write. Exactly 100000 bytes show that the cut record
    // stays in the file and that the failed run does not delete it.
    EXPECT_EQ(readWholeFile(drives.scratchPath()), std::string(100000, '\x5A'));
    EXPECT_FALSE(fs::exists(drives.logPath()));
}

INSTANTIATE_TEST_SUITE_P(EveryBuild, OrvaneRun, ::testing::ValuesIn(buildsOf("orvane")), testNameOf);

}  // namespace
