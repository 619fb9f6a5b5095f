// orvane under faults, every build: a console that cannot be written, interrupts during a run,
// a second run on the same drive while the first one is under way, something planted at the log's
// name, a log that cannot take the whole block, and a file size limit whose signal would end the
// program where nobody ignored it.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "disk/tests/orvane_expectations.h"
#include "testing/started_program.h"

namespace {

namespace fs = std::filesystem;

const std::string driveInUseText = "\nDRIVE IN USE BY ANOTHER TEST...\n";

class OrvaneFaults : public ::testing::TestWithParam<ProgramBuild> {
protected:
    void SetUp() override { SKIP_UNLESS_RUNNABLE(GetParam()); }

    std::string program() const { return programPath(GetParam()); }

    DriveRoot drives;
};

// For its lifetime, programs started by the test dump no core: SIGQUIT's default action would.
struct NoCoreFiles {
    NoCoreFiles()
    {
        getrlimit(RLIMIT_CORE, &saved);
        rlimit none = saved;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_CORE, &none);
    }
    ~NoCoreFiles() { setrlimit(RLIMIT_CORE, &saved); }
    NoCoreFiles(const NoCoreFiles&) = delete;
    NoCoreFiles& operator=(const NoCoreFiles&) = delete;

    rlimit saved{};
};

// What the log holds after one complete log-mode run of 1 MB: one block and its separator.
::testing::AssertionResult holdsOneBlock(const std::string& log)
{
    if (log.size() <= logSeparator.size() || log.substr(log.size() - logSeparator.size()) != logSeparator)
        return ::testing::AssertionFailure() << "the log does not end with the separator:\n" << log;
    return isResultsBlock(log.substr(0, log.size() - logSeparator.size()), 1, 'D');
}

TEST_P(OrvaneFaults, ConsoleThatCannotBeWrittenEndsWithStatusOne)
{
    struct ConsoleCase {
        const char* row;
        const char* script;  // run by sh with the program as $0 and its arguments as $@
        int error;           // what the one line on standard error names; 0: standard error is closed
    };
    const ConsoleCase cases[] = {
        {"standard output closed", "exec \"$0\" \"$@\" >&-", EBADF},
        {"standard output a full device", "exec \"$0\" \"$@\" >/dev/full", ENOSPC},
        // The reader is gone before the run ends; the status comes back on descriptor 3.
        {"broken pipe, SIGPIPE ignored", "trap '' PIPE; exec 3>&1; { \"$0\" \"$@\" 3>&-; echo $? >&3; } | :", EPIPE},
        {"all three closed", "exec \"$0\" \"$@\" <&- >&- 2>&-", 0},
    };
    for (const bool logMode : {false, true}) {
        for (const ConsoleCase& row : cases) {
            const std::string where = std::string(row.row) + (logMode ? ", log mode" : ", console mode");
            DriveRoot local;
            TestDirectory traces;
            const std::string trace = traces.path + "/trace";
            RunOptions options = orvaneOptions(local, logMode ? std::vector<std::string>{"d", "1", "1"}
                                                              : std::vector<std::string>{"d", "1"});
            options.environment.emplace_back("ASAN_OPTIONS", "detect_leaks=0");  // no LeakSanitizer under ptrace
            options.wrapper = {"strace", "-f", "-qq", "-e", "trace=openat,open,dup2,dup3", "-o", trace, "sh", "-c", row.script};
            const ProgramRun result = runProgram(program(), options);

            const bool piped = row.error == EPIPE;
            EXPECT_EQ(piped ? result.standardOutput : std::to_string(result.exitStatus), piped ? "1\n" : "1")
                << where << ": " << describeEnding(result);
            if (!piped) {
                EXPECT_EQ(result.standardOutput, "") << where;
            }
            const std::string expectedError =
                row.error == 0 ? "" : std::string("orvane: cannot write to standard output: ") + std::strerror(row.error) + "\n";
            EXPECT_EQ(result.standardError, expectedError) << where;

            // The run did its work all the same: its files end as after a run with a console.
            if (logMode) {
                EXPECT_EQ(treeOf(local.root.path), (std::vector<std::string>{"d", "d/ORVANE.LOG"})) << where;
                EXPECT_TRUE(holdsOneBlock(readWholeFile(local.logPath()))) << where << ": no message may reach the log";
            } else {
                EXPECT_EQ(treeOf(local.root.path), std::vector<std::string>{"d"}) << where;
            }
            // Nothing the program opened on the drive took the place of a standard descriptor.
            std::istringstream lines(readWholeFile(trace));
            for (std::string line; std::getline(lines, line);) {
                if (line.find(local.root.path) == std::string::npos)
                    continue;
                const std::size_t equals = line.rfind("= ");
                ASSERT_NE(equals, std::string::npos) << where << ": " << line;
                EXPECT_GT(std::stoi(line.substr(equals + 2)), 2) << where << ": " << line;
            }
        }
    }
}

TEST_P(OrvaneFaults, InterruptedRunLeavesNothingAndEndsByItsSignal)
{
    struct SignalCase {
        const char* row;
        int signalNumber;
        std::string waitFor;  // the run is stopped right after this message, inside its step
        bool logMode;
    };
    const SignalCase cases[] = {
        {"Ctrl-C in the sequential write", SIGINT, "\nSequential write test...\n", false},
        {"kill in the sequential read", SIGTERM, "Sequential read test...\n", false},
        {"closed terminal in the random write", SIGHUP, "Random write test...\n", true},
        {"broken pipe in the random read", SIGPIPE, "Random read test...\n", false},
        {"Ctrl-\\ in the sequential read", SIGQUIT, "Sequential read test...\n", true},
    };
    // SIGQUIT's default action also dumps core; no core file is wanted from a test.
    const NoCoreFiles noCoreFiles;
    for (const SignalCase& row : cases) {
        StartedProgram started = startProgram(program(), orvaneOptions(drives, {"d", ":", row.logMode ? "1" : "0"}));
        ASSERT_TRUE(readOutputUntil(started, row.waitFor, 20000)) << row.row << ":\n" << started.output;
        // Stopped, the run cannot end before the signal arrives: it is caught in its step.
        kill(started.pid, SIGSTOP);
        EXPECT_TRUE(fs::exists(drives.scratchPath())) << row.row;
        kill(started.pid, row.signalNumber);
        kill(started.pid, SIGCONT);
        const ProgramRun result = waitForProgram(started, 60);
        EXPECT_EQ(result.signalNumber, row.signalNumber) << row.row << ": " << describeEnding(result);
        EXPECT_EQ(treeOf(drives.root.path), std::vector<std::string>{"d"}) << row.row << ": the scratch file stays";
    }

    // orvane d : 0 | head -3: the reader goes away during the passes.
    StartedProgram started = startProgram(program(), orvaneOptions(drives, {"d", ":", "0"}));
    ASSERT_TRUE(readOutputUntil(started, "\nSequential write test...\n", 20000)) << started.output;
    closeOutput(started);
    const ProgramRun piped = waitForProgram(started, 60);
    EXPECT_EQ(piped.signalNumber, SIGPIPE) << "closed pipe: " << describeEnding(piped);
    EXPECT_EQ(treeOf(drives.root.path), std::vector<std::string>{"d"}) << "closed pipe: the scratch file stays";
}

TEST_P(OrvaneFaults, IgnoredSignalStaysIgnored)
{
    for (const int signalNumber : {SIGHUP, SIGINT, SIGQUIT}) {
        StartedProgram started = startProgram(program(), orvaneOptions(drives, {"d", "1"}), {signalNumber});
        ASSERT_TRUE(readOutputUntil(started, "\nSequential write test...\n", 20000)) << started.output;
        kill(started.pid, SIGSTOP);
        kill(started.pid, signalNumber);
        kill(started.pid, SIGCONT);
        const ProgramRun result = waitForProgram(started, 60);
        ASSERT_EQ(result.exitStatus, 0) << strsignal(signalNumber) << ": " << describeEnding(result);
        const std::string opening = orvaneBanner + progressText();
        ASSERT_EQ(result.standardOutput.compare(0, opening.size(), opening), 0) << result.standardOutput;
        EXPECT_TRUE(isResultsBlock(result.standardOutput.substr(opening.size()), 1, 'D'));
        EXPECT_EQ(treeOf(drives.root.path), std::vector<std::string>{"d"});
    }
}

int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_P(OrvaneFaults, SecondRunOnTheDriveIsRefusedForTheWholeFirstRun)
{
    // Drive e is a link to drive d's folder: another name for the same drive.
    fs::create_directory_symlink(drives.drive(), drives.root.path + "/e");
    RunOptions firstOptions = orvaneOptions(drives, {"d", "1", "1"});
    firstOptions.environment.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
    // Each deletion of the scratch file is held for a while, so the moments between two record
    // sizes are long enough to be tried.
    firstOptions.wrapper = {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=unlink,unlinkat",
                            "-e", "inject=unlink,unlinkat:delay_exit=150000"};
    StartedProgram first = startProgram(program(), firstOptions);
    ASSERT_TRUE(readOutputUntil(first, "\nSequential write test...\n", 20000)) << first.output;

    // One refused run traced: it opens, truncates, creates and deletes nothing of the drive's files.
    TestDirectory traces;
    RunOptions tracedOptions = orvaneOptions(drives, {"e", "1", "1"});
    tracedOptions.environment.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
    tracedOptions.wrapper = {"strace", "-f", "-qq", "-e", "trace=%file,%desc", "-o", traces.path + "/trace"};
    const ProgramRun traced = runProgram(program(), tracedOptions);
    EXPECT_EQ(traced.exitStatus, 1) << describeEnding(traced);
    EXPECT_EQ(traced.standardOutput, orvaneBanner + startingText + driveInUseText);
    const std::string trace = readWholeFile(traces.path + "/trace");
    EXPECT_EQ(trace.find("ORVANE."), std::string::npos) << trace;

    int duringStep = 0;
    int betweenSteps = 0;
    // Until the last pass has begun: after it only the end of the run is left.
    while (countOf(first.output, "Random read test...\n") < 6 && waitpid(first.pid, nullptr, WNOHANG) == 0) {
        const bool before = fs::exists(drives.scratchPath());
        const ProgramRun second = runProgram(program(), orvaneOptions(drives, {"e", "1", "1"}));
        const bool after = fs::exists(drives.scratchPath());
        ASSERT_EQ(second.exitStatus, 1) << describeEnding(second);
        ASSERT_EQ(second.standardOutput, orvaneBanner + startingText + driveInUseText);
        ASSERT_EQ(second.standardError, "");
        if (before || after)
            ++duringStep;
        else
            ++betweenSteps;
        readOutputUntil(first, "TESTS COMPLETE", 0);
    }
    EXPECT_GT(duringStep, 0);
    EXPECT_GT(betweenSteps, 0) << "no second run was tried between two record sizes";

    const ProgramRun result = waitForProgram(first, 60);
    ASSERT_EQ(result.exitStatus, 0) << describeEnding(result);
    EXPECT_EQ(result.standardOutput, orvaneBanner + progressText() + logCompleteText);
    EXPECT_TRUE(holdsOneBlock(readWholeFile(drives.logPath())));
    EXPECT_EQ(treeOf(drives.root.path), (std::vector<std::string>{"d", "d/ORVANE.LOG", "e"}));
}

TEST_P(OrvaneFaults, LockVanishesWithTheProcess)
{
    // SIGKILL cannot be caught: the scratch file stays, but the lock goes with the process.
    StartedProgram killed = startProgram(program(), orvaneOptions(drives, {"d", ":", "0"}));
    ASSERT_TRUE(readOutputUntil(killed, "\nSequential write test...\n", 20000)) << killed.output;
    kill(killed.pid, SIGKILL);
    EXPECT_EQ(waitForProgram(killed, 60).signalNumber, SIGKILL);
    EXPECT_TRUE(fs::exists(drives.scratchPath()));

    const ProgramRun next = runProgram(program(), orvaneOptions(drives, {"d", "1"}));
    ASSERT_EQ(next.exitStatus, 0) << describeEnding(next);
    const std::string opening = orvaneBanner + progressText();
    ASSERT_EQ(next.standardOutput.compare(0, opening.size(), opening), 0) << next.standardOutput;
    EXPECT_EQ(treeOf(drives.root.path), std::vector<std::string>{"d"}) << "no lock file, no scratch file";
}

TEST_P(OrvaneFaults, AnythingButAPlainFileAtTheLogNameIsRefusedUntouched)
{
    struct PlantedLogCase {
        const char* row;
        const char* plant;  // what stands at the log's name
    };
    const PlantedLogCase cases[] = {
        {"link to a root-only file", "link"},
        {"hard link to a file elsewhere", "hard link"},
        {"dangling link", "dangling link"},
        {"link to a full device", "link to /dev/full"},
        {"FIFO nobody reads", "fifo"},
        {"FIFO with a reader", "fifo with reader"},
        {"folder", "folder"},
    };
    for (const PlantedLogCase& row : cases) {
        DriveRoot local;
        const std::string plant = row.plant;
        const std::string precious = local.root.path + "/precious";
        int reader = -1;
        if (plant == "link" || plant == "hard link") {
            writeWholeFile(precious, "results of last year\n");
            fs::permissions(precious, fs::perms::owner_read | fs::perms::owner_write);
            if (plant == "link")
                fs::create_symlink(precious, local.logPath());
            else
                fs::create_hard_link(precious, local.logPath());
        } else if (plant == "dangling link") {
            fs::create_symlink(precious, local.logPath());
        } else if (plant == "link to /dev/full") {
            fs::create_symlink("/dev/full", local.logPath());
        } else if (plant == "folder") {
            fs::create_directory(local.logPath());
        } else {
            ASSERT_EQ(mkfifo(local.logPath().c_str(), 0666), 0) << row.row << ": " << std::strerror(errno);
            if (plant == "fifo with reader")
                reader = open(local.logPath().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
        const std::vector<std::string> before = treeOf(local.root.path);

        RunOptions options = orvaneOptions(local, {"d", "1", "1"});
        options.timeoutSeconds = 30;  // a run takes well under a second; a FIFO nobody reads must not hold it
        const ProgramRun result = runProgram(program(), options);
        EXPECT_EQ(result.exitStatus, 1) << row.row << ": " << describeEnding(result);
        EXPECT_EQ(result.standardOutput, orvaneBanner + progressText() + "\nERROR OPENING LOG FILE...\n") << row.row;
        EXPECT_EQ(treeOf(local.root.path), before) << row.row << ": nothing created, no scratch file left";
        if (plant == "link" || plant == "hard link") {
            EXPECT_EQ(readWholeFile(precious), "results of last year\n") << row.row;
            EXPECT_EQ(fs::status(precious).permissions(), fs::perms::owner_read | fs::perms::owner_write) << row.row;
        }
        if (reader >= 0) {
            char byte = 0;
            EXPECT_LE(read(reader, &byte, 1), 0) << row.row << ": the block went into the FIFO";
            close(reader);
        }
    }
}

TEST_P(OrvaneFaults, NewLogGetsTheUsualPermissions)
{
    struct UmaskCase {
        mode_t umask;
        fs::perms mode;  // 0666 less the umask, as any program's new file
    };
    const UmaskCase cases[] = {{022, fs::perms(0644)}, {077, fs::perms(0600)}, {002, fs::perms(0664)}};
    for (const UmaskCase& row : cases) {
        DriveRoot local;
        const mode_t saved = umask(row.umask);  // the child inherits it
        const ProgramRun result = runProgram(program(), orvaneOptions(local, {"d", "1", "1"}));
        umask(saved);
        EXPECT_EQ(result.exitStatus, 0) << "umask " << std::oct << row.umask << ": " << describeEnding(result);
        EXPECT_EQ(fs::status(local.logPath()).permissions(), row.mode) << "umask " << std::oct << row.umask;
    }
}

TEST_P(OrvaneFaults, LogThatCannotTakeTheWholeBlockIsLeftAsItWas)
{
    // The length one run appends (the block and its separator), from a run without a limit.
    DriveRoot measured;
    const ProgramRun first = runProgram(program(), orvaneOptions(measured, {"d", "1", "1"}));
    ASSERT_EQ(first.exitStatus, 0) << describeEnding(first);
    const std::string oneRun = readWholeFile(measured.logPath());
    ASSERT_TRUE(holdsOneBlock(oneRun));
    const long long appended = static_cast<long long>(oneRun.size());

    // The file size limit binds the 1 MB scratch file too, so the log already holds more than a
    // megabyte of earlier runs and the limit falls past both.
    std::string earlier;
    while (earlier.size() <= 1048576)
        earlier += oneRun;

    struct RoomCase {
        const char* row;
        long long room;  // bytes the limit leaves past the log's end
        bool fits;
    };
    const RoomCase cases[] = {
        {"no room at all", 0, false},
        {"cut in the heading", 60, false},
        {"cut in the separator", appended - 20, false},
        {"one byte short", appended - 1, false},
        {"room for exactly the block", appended, true},
    };
    for (const RoomCase& row : cases) {
        DriveRoot local;
        writeWholeFile(local.logPath(), earlier);
        RunOptions options = orvaneOptions(local, {"d", "1", "1"});
        options.fileSizeLimit = static_cast<long long>(earlier.size()) + row.room;
        const ProgramRun result = runProgram(program(), options);

        const std::string log = readWholeFile(local.logPath());
        EXPECT_EQ(treeOf(local.root.path), (std::vector<std::string>{"d", "d/ORVANE.LOG"})) << row.row;
        if (row.fits) {
            EXPECT_EQ(result.exitStatus, 0) << row.row << ": " << describeEnding(result);
            EXPECT_EQ(result.standardOutput, orvaneBanner + progressText() + logCompleteText) << row.row;
            ASSERT_EQ(log.compare(0, earlier.size(), earlier), 0) << row.row << ": the earlier runs changed";
            EXPECT_TRUE(holdsOneBlock(log.substr(earlier.size()))) << row.row;
        } else {
            EXPECT_EQ(result.exitStatus, 1) << row.row << ": " << describeEnding(result);
            EXPECT_EQ(result.standardOutput, orvaneBanner + progressText() + "\nERROR WRITING TO LOG FILE...\n")
                << row.row;
            // Not EXPECT_EQ on the text: a megabyte of difference helps nobody.
            EXPECT_TRUE(log == earlier) << row.row << ": the log is " << log.size() << " bytes, was "
                                        << earlier.size();
        }
    }
}

TEST_P(OrvaneFaults, FileSizeLimitIsAnErrorTheRunReports)
{
    // As a user's shell leaves it: SIGXFSZ at its default action, which would end the program the
    // moment a write crosses the limit, before anything could be cut back or reported.
    const auto savedAction = std::signal(SIGXFSZ, SIG_DFL);
    constexpr long long megabyte = 1048576;  // ulimit -f 1024: the 1 MB scratch file just fits
    struct LimitCase {
        const char* row;
        long long limit;
        long long logBytes;      // a log of earlier runs this long; -1: none
        long long consoleBytes;  // standard output appends to a file this long; -1: a pipe
        std::vector<std::string> arguments;
        std::string lastMessage;  // what the console shows after the progress
        std::string standardError;
        std::vector<std::string> tree;
        long long scratchBytes;  // what the scratch file left holds; -1: none is left
    };
    const LimitCase cases[] = {
        {"the log's block crosses the limit (ulimit -f 1024)", megabyte, megabyte - 60, -1, {"d", "1", "1"},
         "\nERROR WRITING TO LOG FILE...\n", "", {"d", "d/ORVANE.LOG"}, -1},
        {"the log already at the limit", megabyte, megabyte, -1, {"d", "1", "1"}, "\nERROR WRITING TO LOG FILE...\n",
         "", {"d", "d/ORVANE.LOG"}, -1},
        // A short sequential write, as on a full drive: the partly written file stays for the
        // user to see, with what got in.
        {"the scratch file crosses the limit (ulimit -f 10)", 10240, -1, -1, {"d", "1", "1"},
         "\nERROR WRITING TO TEST FILE...\n", "", {"d", "d/ORVANE.$$$"}, 10240},
        {"standard output a file at the limit", megabyte, -1, megabyte, {"d", "1"}, "",
         "orvane: cannot write to standard output: File too large\n", {"d"}, -1},
    };
    for (const LimitCase& row : cases) {
        DriveRoot local;
        TestDirectory outside;
        const std::string earlier = row.logBytes < 0 ? "" : std::string(static_cast<std::size_t>(row.logBytes), 'r');
        if (row.logBytes >= 0)
            writeWholeFile(local.logPath(), earlier);
        const std::string consolePath = outside.path + "/console";
        const std::string consoleBefore =
            row.consoleBytes < 0 ? "" : std::string(static_cast<std::size_t>(row.consoleBytes), 'c');
        RunOptions options = orvaneOptions(local, row.arguments);
        // A short sequential write ends the run without releasing its buffers, as every error exit.
        options.environment.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
        options.wrapper = {"prlimit", "--fsize=" + std::to_string(row.limit)};
        if (row.consoleBytes >= 0) {
            writeWholeFile(consolePath, consoleBefore);
            options.environment.emplace_back("CONSOLE_FILE", consolePath);
            options.wrapper.insert(options.wrapper.end(), {"sh", "-c", "exec \"$0\" \"$@\" >>\"$CONSOLE_FILE\""});
        }
        const ProgramRun result = runProgram(program(), options);

        EXPECT_EQ(result.exitStatus, 1) << row.row << ": " << describeEnding(result);
        std::string expectedOutput;
        if (row.consoleBytes < 0)
            expectedOutput = orvaneBanner +
                             (row.scratchBytes < 0 ? progressText() : startingText + passMessages().front()) +
                             row.lastMessage;
        EXPECT_EQ(result.standardOutput, expectedOutput) << row.row;
        EXPECT_EQ(result.standardError, row.standardError) << row.row;
        EXPECT_EQ(treeOf(local.root.path), row.tree) << row.row;
        if (row.logBytes >= 0) {
            // Not EXPECT_EQ on the text: a megabyte of difference helps nobody.
            const std::string log = readWholeFile(local.logPath());
            EXPECT_TRUE(log == earlier) << row.row << ": the log is " << log.size() << " bytes, was " << earlier.size();
        }
        if (row.scratchBytes >= 0) {
            std::error_code error;
            EXPECT_EQ(static_cast<long long>(fs::file_size(local.scratchPath(), error)), row.scratchBytes) << row.row;
        }
        if (row.consoleBytes >= 0) {
            EXPECT_TRUE(readWholeFile(consolePath) == consoleBefore) << row.row << ": standard output's file changed";
        }
    }
    std::signal(SIGXFSZ, savedAction);
}

INSTANTIATE_TEST_SUITE_P(EveryBuild, OrvaneFaults, ::testing::ValuesIn(buildsOf("orvane")), testNameOf);

}  // namespace
