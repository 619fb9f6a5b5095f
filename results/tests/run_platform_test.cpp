// What benchlog run asks of the system beyond the child itself: tidying a drive only while no
// other run holds it, progress writes that survive a closed pipe, and how much of a child's
// output is kept and how its ending reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/child_process.h"
#include "platform/exit_code_ending.h"
#include "platform/kept_output.h"
#include "platform/drive_lock.h"
#include "results/run/scratch_tidy.h"
#include "testing/test_directory.h"

namespace {

// Another run on the drive: a process that holds the drive's lock until told to end.
struct DriveHolder {
    pid_t process = -1;
    int release[2] = {-1, -1};
    int ready[2] = {-1, -1};

    DriveHolder()
    {
        EXPECT_EQ(pipe(release), 0);
        EXPECT_EQ(pipe(ready), 0);
        process = fork();
        if (process == 0) {
            close(release[1]);  // else the end of the test would never reach this read
            const char held = lockDriveOf("d:\\ORVANE.$$$") == DriveLock::Held ? 'y' : 'n';
            (void)!write(ready[1], &held, 1);
            char byte = 0;
            (void)!read(release[0], &byte, 1);
            _exit(0);
        }
        char held = 0;
        EXPECT_EQ(read(ready[0], &held, 1), 1);
        EXPECT_EQ(held, 'y') << "the holder got the drive";
    }
    ~DriveHolder()
    {
        close(release[1]);
        waitpid(process, nullptr, 0);
        for (int descriptor : {release[0], ready[0], ready[1]})
            close(descriptor);
    }
};

struct DriveFolder {
    TestDirectory directory;
    std::string scratch = directory.path + "/d/ORVANE.$$$";
    DriveFolder()
    {
        std::filesystem::create_directory(directory.path + "/d");
        setenv("ORVANE_DRIVES", directory.path.c_str(), 1);
    }
    ~DriveFolder() { unsetenv("ORVANE_DRIVES"); }
};

TEST(TidyScratchFile, LeavesTheScratchFileOfARunThatHoldsTheDrive)
{
    DriveFolder folder;
    writeWholeFile(folder.scratch, "another run's records");
    {
        DriveHolder another;
        EXPECT_FALSE(tidyScratchFile('d'));
        EXPECT_TRUE(std::filesystem::exists(folder.scratch));
    }
    EXPECT_TRUE(tidyScratchFile('d'));
    EXPECT_FALSE(std::filesystem::exists(folder.scratch)) << "once no run holds the drive, the file left goes";
    EXPECT_TRUE(tidyScratchFile('d')) << "and the lock was released again";
}

TEST(TidyScratchFile, LeavesALinkPlantedThere)
{
    DriveFolder folder;
    writeWholeFile(folder.directory.path + "/precious", "keep");
    std::filesystem::create_symlink(folder.directory.path + "/precious", folder.scratch);
    tidyScratchFile('d');
    EXPECT_TRUE(std::filesystem::is_symlink(folder.scratch));
    EXPECT_EQ(readWholeFile(folder.directory.path + "/precious"), "keep");
}

TEST(WriteWithoutPipeSignal, AClosedPipeFailsTheWriteAndRaisesNoSignal)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    std::FILE* stream = fdopen(ends[1], "w");
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(writeWithoutPipeSignal(stream, "progress\n"));
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "the write's own SIGPIPE was taken back";
    EXPECT_FALSE(writeWithoutPipeSignal(stream, "more progress\n")) << "and again, after the stream's error was cleared";
    std::fclose(stream);
}

// Runs body in a child process of the test, so the interrupt handlers it installs and the
// interruption it notes stay there; the child's exit status is body's result.
int inChildProcess(const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}


// Each row: bytes a child wrote, and what of them is kept.
struct KeptCase {
    std::size_t written;
    long long cut;
};

TEST(KeptOutput, UpToTwiceTheShareAllIsKeptBeyondItTheHeadAndTheTail)
{
    const std::size_t share = keptOutputBytes;
    const KeptCase cases[] = {{0, 0}, {10, 0}, {share, 0}, {2 * share, 0}, {2 * share + 1, 1}, {3 * share + 7, static_cast<long long>(share + 7)},
                              {10 * share + 3, static_cast<long long>(8 * share + 3)}};
    for (const KeptCase& row : cases) {
        SCOPED_TRACE(row.written);
        std::string written(row.written, 'x');
        for (std::size_t at = 0; at < written.size(); ++at)
            written[at] = static_cast<char>('a' + at % 26);
        std::size_t offered = 0;
        // Odd chunk sizes, as a file read may return fewer bytes than asked.
        const KeptOutput kept = keepHeadAndTail([&](char* buffer, std::size_t size) {
            const std::size_t got = std::min({size, written.size() - offered, std::size_t{40000}});
            written.copy(buffer, got, offered);
            offered += got;
            return got;
        });
        EXPECT_EQ(kept.bytesCut, row.cut);
        if (row.cut == 0) {
            EXPECT_EQ(kept.text, written);
        } else {
            EXPECT_EQ(kept.text, written.substr(0, share) + written.substr(written.size() - share));
        }
    }
}

TEST(KeptOutput, AChildsFlood)
{
    // 20 MB on standard error; the old whole read kept all of it.
    const ChildEnding ending = runChild(
        "/bin/sh", {"-c", "head -c 20000000 /dev/zero | tr '\\0' m >&2; printf END >&2; echo out; exit 3"});
    ASSERT_TRUE(ending.started) << ending.startError;
    EXPECT_EQ(ending.exitStatus, 3);
    EXPECT_EQ(ending.standardOutput, "out\n");
    EXPECT_EQ(ending.standardOutputCut, 0);
    ASSERT_EQ(ending.standardError.size(), 2 * keptOutputBytes);
    EXPECT_EQ(ending.standardErrorCut, 20000003 - 2 * static_cast<long long>(keptOutputBytes));
    EXPECT_EQ(ending.standardError.substr(ending.standardError.size() - 4), "mEND");
}

// Each row: a Windows process's exit code and the ending it is.
struct ExitCodeCase {
    unsigned long code;
    int exitStatus;
    int signalNumber;
};

TEST(WindowsExitCode, CtrlCIsAnInterruptionAsSigintIs)
{
    const ExitCodeCase cases[] = {
        {0, 0, 0},
        {1, 1, 0},
        {255, 255, 0},
        {0xC000013AUL, -1, SIGINT},  // STATUS_CONTROL_C_EXIT: Ctrl-C, Ctrl-Break, a closed console
    };
    for (const ExitCodeCase& row : cases) {
        ChildEnding ending;
        ending.started = true;
        readExitCode(ending, row.code);
        EXPECT_EQ(ending.exitStatus, row.exitStatus) << row.code;
        EXPECT_EQ(ending.signalNumber, row.signalNumber) << row.code;
    }
}

TEST(InterruptForwarding, ASignalToBenchlogReachesTheChildOnce)
{
    for (const int signalNumber : {SIGINT, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signalNumber));
        const int status = inChildProcess([signalNumber] {
            signal(signalNumber, SIG_DFL);  // as a shell starts benchlog, whatever the test runner ignores
            installInterruptForwarding();
            // The child counts what reaches it, asks its parent to be interrupted, and reports.
            const std::string script = "n=0; trap 'n=$((n+1))' " + std::to_string(signalNumber) +
                                       "; kill -" + std::to_string(signalNumber) +
                                       " $PPID; i=0; while [ $i -lt 20 ]; do sleep 0.01; i=$((i+1)); done; echo $n";
            const ChildEnding ending = runChild("/bin/sh", {"-c", script});
            if (!ending.started || interruptionSignal() != signalNumber)
                return 1;
            return ending.standardOutput == "1\n" ? 0 : 2;
        });
        EXPECT_EQ(status, 0) << "1: not noted; 2: the child got it more or less than once";
    }
}

TEST(InterruptForwarding, NoChildStartsAfterAnInterruption)
{
    TestDirectory directory;
    const std::string marker = directory.path + "/started";
    const int status = inChildProcess([&] {
        installInterruptForwarding();
        raise(SIGTERM);
        const ChildEnding ending = runChild("/bin/sh", {"-c", "touch '" + marker + "'"});
        return ending.started ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
