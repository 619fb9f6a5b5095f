// The drive prompt's terminal on every orvane build, where the program is stopped or loses its
// output: Ctrl-Z under a real job-control shell on a pseudo-terminal gives the shell its terminal
// back as it was, and after fg the prompt reads one key without echo again, which starts the run;
// a prompt whose output pipe has lost its reader ends with the terminal restored.
#include <gtest/gtest.h>

#include <csignal>
#include <termios.h>
#include <unistd.h>

#include "disk/tests/orvane_expectations.h"
#include "testing/pty_runner.h"
#include "testing/test_directory.h"

namespace {

class DrivePromptJobControl : public ::testing::TestWithParam<ProgramBuild> {
protected:
    void SetUp() override
    {
        SKIP_UNLESS_RUNNABLE(GetParam());
        if (access("/bin/bash", X_OK) != 0)
            GTEST_SKIP() << "the job-control shell /bin/bash is not installed";
    }

    DriveRoot drives;
};

// Waits until the terminal's line mode and echo are both on (cooked) or both off (one key).
bool terminalBecomes(const PtyProgram& shell, bool cooked, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        termios settings{};
        if (tcgetattr(shell.slaveFd, &settings) == 0) {
            const bool lineMode = (settings.c_lflag & ICANON) != 0;
            const bool echo = (settings.c_lflag & ECHO) != 0;
            if (lineMode == cooked && echo == cooked)
                return true;
        }
        usleep(10000);
    }
    return false;
}

TEST_P(DrivePromptJobControl, CtrlZThenFgGoesOnWaitingForOneKey)
{
    // No line editing: the shell reads its commands in line mode with echo, as the terminal is
    // left for it.
    PtyProgram shell = startOnPty("/bin/bash", {"--norc", "--noprofile", "--noediting", "-i"},
                                  {{"PS1", "$ "}, {"ORVANE_DRIVES", drives.root.path}});
    ASSERT_TRUE(readUntil(shell, "$ ", 10000)) << shell.screen;
    typeKeys(shell, programPath(GetParam()) + "\n");
    const std::string prompt = "\r\n" + std::string("Enter drive letter to test, or a number to cancel\r\n\a");
    ASSERT_TRUE(readUntil(shell, prompt, 10000)) << shell.screen;
    ASSERT_TRUE(terminalBecomes(shell, false, 10000)) << "the prompt reads one key without echo";

    typeKeys(shell, "\x1A");
    ASSERT_TRUE(readUntil(shell, "Stopped", 10000)) << shell.screen;
    EXPECT_TRUE(terminalBecomes(shell, true, 10000)) << "the shell gets the terminal back as it was";

    typeKeys(shell, "fg\n");
    ASSERT_TRUE(terminalBecomes(shell, false, 10000)) << "after fg the prompt reads one key without echo again:\n"
                                                      << shell.screen;
    readUntil(shell, "nothing more comes", 200);  // the shell's echo of the job's command line
    const std::size_t beforeKey = shell.screen.size();
    typeKeys(shell, "d");
    ASSERT_TRUE(readUntil(shell, "Total KBytes/sec:", 60000)) << shell.screen;
    const std::string afterKey = shell.screen.substr(beforeKey);
    EXPECT_EQ(afterKey.rfind("\r\nStarting Disk tests...\r\n", 0), 0u) << "the key must not be echoed:\n" << afterKey;

    ASSERT_TRUE(readUntil(shell, "\n$ ", 10000)) << shell.screen;
    typeKeys(shell, "echo status=$?; exit\n");
    EXPECT_EQ(finishPtyProgram(shell, 20), 0) << shell.screen;
    EXPECT_NE(shell.screen.find("status=0"), std::string::npos) << shell.screen;
    EXPECT_EQ(treeOf(drives.root.path), std::vector<std::string>{"d"});
}

TEST_P(DrivePromptJobControl, BrokenPipeAtThePromptRestoresTheTerminal)
{
    // Keys from the terminal, output into a pipe whose reader leaves only when the test says so,
    // once the prompt waits for a key: it closes its end first and then says it is gone, so the
    // refused key's bell is sure to meet a pipe without a reader, however loaded the machine is.
    // The program must meet SIGPIPE as a user's shell gives it, not ignored as the test runner
    // has it.
    TestDirectory signals;
    const std::string leave = signals.path + "/leave";
    const auto runnerPipeAction = std::signal(SIGPIPE, SIG_DFL);
    PtyProgram shell = startOnPty(
        "/bin/sh",
        {"-c", "\"$0\" | { while [ ! -e \"$1\" ]; do sleep 0.02; done; exec <&-; echo reader-gone >&2; }",
         programPath(GetParam()), leave},
        {{"ORVANE_DRIVES", drives.root.path}});
    std::signal(SIGPIPE, runnerPipeAction);
    ASSERT_TRUE(terminalBecomes(shell, false, 10000)) << "the prompt reads one key without echo";
    writeWholeFile(leave, "");
    ASSERT_TRUE(readUntil(shell, "reader-gone", 10000)) << shell.screen;
    typeKeys(shell, "#");  // refused: the next bell meets the closed pipe
    EXPECT_EQ(finishPtyProgram(shell, 20), 0) << shell.screen;
    EXPECT_TRUE(terminalBecomes(shell, true, 0)) << "the terminal settings must be restored";
    EXPECT_EQ(treeOf(drives.root.path), std::vector<std::string>{"d"});
}

INSTANTIATE_TEST_SUITE_P(EveryBuild, DrivePromptJobControl, ::testing::ValuesIn(buildsOf("orvane")), testNameOf);

}  // namespace
