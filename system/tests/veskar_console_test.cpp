// veskar with a console that cannot be written, every build: the run still does all its tests,
// then ends with status 1 and one line on standard error that says why its output was lost.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <vector>

#include "testing/program_builds.h"
#include "testing/program_runner.h"

namespace {

class VeskarConsole : public ::testing::TestWithParam<ProgramBuild> {
protected:
    void SetUp() override { SKIP_UNLESS_RUNNABLE(GetParam()); }
};

TEST_P(VeskarConsole, LostConsoleEndsWithStatusOneAndItsReason)
{
    struct ConsoleCase {
        const char* row;
        const char* script;  // run by sh with the program as $0
        int error;
    };
    const ConsoleCase cases[] = {
        {"standard output closed", "exec \"$0\" >&-", EBADF},
        {"standard output a full device", "exec \"$0\" >/dev/full", ENOSPC},
        // The reader is gone long before the report; the status comes back on descriptor 3.
        {"broken pipe, SIGPIPE ignored", "trap '' PIPE; exec 3>&1; { \"$0\" 3>&-; echo $? >&3; } | :", EPIPE},
    };
    // Each run spends seconds in its loops, so the rows run side by side.
    std::vector<std::future<ProgramRun>> runs;
    for (const ConsoleCase& row : cases) {
        RunOptions options;
        options.wrapper = {"sh", "-c", row.script};
        runs.push_back(std::async(std::launch::async, runProgram, programPath(GetParam()), options));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const ConsoleCase& row = cases[i];
        const ProgramRun result = runs[i].get();
        if (row.error == EPIPE) {
            EXPECT_EQ(result.standardOutput, "1\n") << row.row << ": " << describeEnding(result);
        } else {
            EXPECT_EQ(result.exitStatus, 1) << row.row << ": " << describeEnding(result);
            EXPECT_EQ(result.standardOutput, "") << row.row;
        }
        EXPECT_EQ(result.standardError, std::string("veskar: cannot write to standard output: ") +
                                            std::strerror(row.error) + "\n")
            << row.row;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryBuild, VeskarConsole, ::testing::ValuesIn(buildsOf("veskar")), testNameOf);

}  // namespace
