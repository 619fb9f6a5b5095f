// One complete run of every veskar build, traced for its writes to standard output: every
// message and report line must reach the console as one write of its own, in order, and no
// processor loop may have been folded away (a folded loop reports 0.000 seconds).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "testing/program_builds.h"
#include "testing/program_runner.h"
#include "testing/strace_trace.h"
#include "testing/test_directory.h"

namespace {

// The payloads of the traced write(1, ...) calls, each complete and fully written; every other
// line of the trace goes to `unreadable`.
std::vector<std::string> standardOutputWrites(const std::string& trace, std::string* unreadable)
{
    std::vector<std::string> writes;
    for (const TracedCall& call : parseTrace(trace)) {
        std::string payload;
        if (call.name != "write" || call.arguments.size() != 3 || call.arguments[0] != "1" ||
            call.arguments[2] != call.result || !decodeTracedString(call.arguments[1], payload) ||
            std::to_string(payload.size()) != call.result) {
            *unreadable += call.line + "\n";
            continue;
        }
        writes.push_back(payload);
    }
    return writes;
}

const char* const seconds = "( *[0-9]+\\.[0-9]{3})";
const char* const rate = "( *[0-9]+|     n/a)";

std::string escaped(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\/])"), "\\$&");
}

// One pattern per write, in the order of a run.
std::vector<std::string> expectedWrites()
{
    std::vector<std::string> patterns = {
        "\nVESKAR Version 2\\.00\\.10 BETA  [^\n]*\n\t\tCompiled: Aug  7 1994\n\n",
        escaped("\nStarting CPU/System tests....\n"),
        escaped("Executing 200000000 null loops instructions...\n"),
        escaped("Executing 100000000 integer adds...\n"),
        escaped("Executing 100000000 integer multiplication...\n"),
        escaped("Trying to determine floating point test to run, please wait...\n"),
        "In 3 seconds ([0-9]+) tests were completed\\.\\.\\.\n",
        "Executing ([0-9]+) floating point\\.\\.\\.\n",
        escaped("Begining memory exercise tests....\n"),
        escaped("Each array is 1048576 bytes\n"),
        escaped("Initializing arrays....\n"),
        escaped("Copying array data....\n"),
        escaped("Arrays being refilled....\n"),
        escaped("Random array data moves....\n"),
        std::string("\nTotal elapsed time including overhead was: ") + seconds + " seconds\\.\n\n",
        escaped("\n\n                      seconds   operations/second\n"),
        std::string(70, '-') + "\n",
    };
    for (const char* label : {"Null loop:             ", "Integer:               ", "Multiply:              ",
                              "Floating point:        "})
        patterns.push_back(std::string(label) + seconds + " \t   " + rate + "\n");
    for (const char* label : {"Create arrays:         ", "Copy array:            ", "Random copy array:     "})
        patterns.push_back(std::string(label) + seconds + " \t   " + rate + " \t " + rate + " Bytes/s\n");
    patterns.push_back(std::string("\n\n   Total:              ") + seconds + " \t   " + rate + "\n");
    return patterns;
}

constexpr std::size_t calibrationWrite = 6;
constexpr std::size_t floatingPointWrite = 7;
constexpr std::size_t totalTimeWrite = 14;
constexpr std::size_t firstProcessorRow = 17;
constexpr std::size_t totalRow = 24;

class VeskarRun : public testing::TestWithParam<ProgramBuild> {
protected:
    void SetUp() override { SKIP_UNLESS_RUNNABLE(GetParam()); }
};

TEST_P(VeskarRun, CompleteRunWritesEveryLineOnceAndTimesEveryLoop)
{
    TestDirectory directory;
    const std::string tracePath = directory.path + "/trace";
    RunOptions options;
    options.wrapper = {"strace", "-qq", "-e", "trace=write", "-e", "signal=none", "-s", "100000", "-xx",
                       "-o", tracePath};
    // veskar takes no input: neither of these may change what it does.
    options.arguments = {"d", "10", "1"};
    options.standardInput = "q\n";
    // LeakSanitizer cannot run under a tracer.
    options.environment = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    const ProgramRun run = runProgram(programPath(GetParam()), options);

    ASSERT_EQ(run.exitStatus, 0) << describeEnding(run);
    EXPECT_EQ(run.standardError, "");
    std::string unreadable;
    const std::vector<std::string> writes = standardOutputWrites(readWholeFile(tracePath), &unreadable);
    EXPECT_EQ(unreadable, "") << "trace lines that are no complete write to standard output";
    std::string joined;
    for (const std::string& write : writes)
        joined += write;
    ASSERT_EQ(joined, run.standardOutput) << "the trace must hold all of the output";

    const std::vector<std::string> patterns = expectedWrites();
    ASSERT_EQ(writes.size(), patterns.size()) << "one write per message and line:\n" << run.standardOutput;
    std::vector<std::smatch> matches(writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i)
        ASSERT_TRUE(std::regex_match(writes[i], matches[i], std::regex(patterns[i])))
            << "write " << i << " is [" << writes[i] << "]\n" << run.standardOutput;

    const long calibrated = std::stol(matches[calibrationWrite][1]);
    EXPECT_EQ(matches[floatingPointWrite][1], calibrated < 100000 ? "1000000" : "50000000");
    for (std::size_t row = firstProcessorRow; row < firstProcessorRow + 4; ++row)
        EXPECT_NE(std::stod(matches[row][1]), 0.0) << "a folded loop takes no time: " << writes[row];
    // The calibration's three seconds lie outside every timed span, inside the whole run.
    EXPECT_GE(std::stod(matches[totalTimeWrite][1]), std::stod(matches[totalRow][1]) + 3.0 - 0.0005)
        << run.standardOutput;
}

INSTANTIATE_TEST_SUITE_P(Builds, VeskarRun, testing::ValuesIn(buildsOf("veskar")), testNameOf);

}  // namespace
