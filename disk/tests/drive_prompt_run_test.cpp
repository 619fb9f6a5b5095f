// The drive prompt of every orvane build, fed through a pipe and typed at a pseudo-terminal:
// bells, refused and accepted keys, cancel, end of input, and the terminal left as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <sys/resource.h>
#include <termios.h>

#include "disk/tests/orvane_expectations.h"
#include "testing/pty_runner.h"

namespace {

const std::string noKeyText = "\nNO KEY COULD BE READ, TEST CANCELLED...\n";

class DrivePromptRun : public ::testing::TestWithParam<ProgramBuild> {
protected:
    void SetUp() override { SKIP_UNLESS_RUNNABLE(GetParam()); }

    DriveRoot drives;
};

TEST_P(DrivePromptRun, KeysFromAPipe)
{
    struct PipeCase {
        const char* row;
        std::string keys;
        int exitStatus;
        std::string afterPrompt;  // null run: the output that follows the prompt text
    };
    const PipeCase cases[] = {
        {"digit cancels", "5", 1, "\a"},
        {"refused keys ring again, then a digit", "#\xC4 \n\x1B" "0d", 1, "\a\a\a\a\a\a"},
        {"end of input", "", 1, "\a" + noKeyText},
        {"refused keys, then end of input", "#?", 1, "\a\a\a" + noKeyText},
    };
    for (const PipeCase& row : cases) {
        RunOptions options = orvaneOptions(drives, {});
        options.standardInput = row.keys;
        const ProgramRun result = runProgram(programPath(GetParam()), options);
        EXPECT_EQ(result.exitStatus, row.exitStatus) << row.row << ": " << describeEnding(result);
        EXPECT_EQ(result.standardOutput, orvaneBanner + drivePromptText + row.afterPrompt) << row.row;
    }
    EXPECT_EQ(treeOf(drives.root.path), std::vector<std::string>{"d"});
}

TEST_P(DrivePromptRun, LetterFromAPipeStartsATwoMegabyteRun)
{
    RunOptions options = orvaneOptions(drives, {});
    options.standardInput = "#d";
    const ProgramRun result = runProgram(programPath(GetParam()), options);
    ASSERT_EQ(result.exitStatus, 0) << describeEnding(result);
    const std::string opening = orvaneBanner + drivePromptText + "\a\a" + progressText();
    ASSERT_EQ(result.standardOutput.compare(0, opening.size(), opening), 0) << result.standardOutput;
    EXPECT_TRUE(isResultsBlock(result.standardOutput.substr(opening.size()), 2, 'D'));
}

// What the terminal shows for text the program writes: the line discipline adds a carriage return.
std::string onTerminal(const std::string& text)
{
    std::string shown;
    for (char c : text) {
        if (c == '\n')
            shown += '\r';
        shown += c;
    }
    return shown;
}

bool terminalIsCooked(const PtyProgram& program)
{
    termios settings{};
    return tcgetattr(program.slaveFd, &settings) == 0 && (settings.c_lflag & ICANON) != 0 &&
           (settings.c_lflag & ECHO) != 0;
}

TEST_P(DrivePromptRun, TypedKeysAtATerminal)
{
    PtyProgram program = startOnPty(programPath(GetParam()), {}, {{"ORVANE_DRIVES", drives.root.path}});
    const std::string prompt = onTerminal(orvaneBanner + drivePromptText) + "\a";
    ASSERT_TRUE(readUntil(program, prompt, 10000)) << program.screen;
    EXPECT_EQ(program.screen, prompt) << "banner, prompt and one bell before the first key";

    // The first bell is rung once the terminal is in one-key mode, so keys are neither echoed
    // nor held back for a line end.
    typeKeys(program, "#");
    ASSERT_TRUE(readUntil(program, prompt + "\a", 10000)) << program.screen;
    typeKeys(program, "d");
    const int exitStatus = finishPtyProgram(program, 60);
    EXPECT_EQ(exitStatus, 0) << program.screen;

    const std::string opening = prompt + "\a" + onTerminal(progressText());
    ASSERT_EQ(program.screen.compare(0, opening.size(), opening), 0) << "keys must not be echoed:\n" << program.screen;
    std::string block = program.screen.substr(opening.size());
    std::erase(block, '\r');
    EXPECT_TRUE(isResultsBlock(block, 2, 'D'));
    EXPECT_TRUE(terminalIsCooked(program)) << "the terminal settings must be restored";
}

TEST_P(DrivePromptRun, EndingAtATerminalRestoresIt)
{
    struct EndingCase {
        const char* row;
        std::string keys;
        int exitStatus;  // -1: ended by the signal
    };
    const EndingCase cases[] = {
        {"typed digit", "7", 1},
        {"Ctrl-C", "\x03", -1},
        {"Ctrl-\\", "\x1c", -1},
    };
    // Ctrl-\'s default action also dumps core; no core file is wanted from a test.
    rlimit savedCoreLimit{};
    getrlimit(RLIMIT_CORE, &savedCoreLimit);
    rlimit noCore = savedCoreLimit;
    noCore.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &noCore);
    for (const EndingCase& row : cases) {
        PtyProgram program = startOnPty(programPath(GetParam()), {}, {{"ORVANE_DRIVES", drives.root.path}});
        const std::string prompt = onTerminal(orvaneBanner + drivePromptText) + "\a";
        ASSERT_TRUE(readUntil(program, prompt, 10000)) << row.row << ":\n" << program.screen;
        typeKeys(program, row.keys);
        // A program that outlived the key would be killed after the timeout, also with -1.
        const auto typed = std::chrono::steady_clock::now();
        EXPECT_EQ(finishPtyProgram(program, 20), row.exitStatus) << row.row << ":\n" << program.screen;
        EXPECT_LT(std::chrono::steady_clock::now() - typed, std::chrono::seconds(10)) << row.row << ": did not end";
        EXPECT_EQ(program.screen, prompt) << row.row;
        EXPECT_TRUE(terminalIsCooked(program)) << row.row << ": the terminal settings must be restored";
    }
    setrlimit(RLIMIT_CORE, &savedCoreLimit);
    EXPECT_EQ(treeOf(drives.root.path), std::vector<std::string>{"d"});
}

INSTANTIATE_TEST_SUITE_P(EveryBuild, DrivePromptRun, ::testing::ValuesIn(buildsOf("orvane")), testNameOf);

}  // namespace
