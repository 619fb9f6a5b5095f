// The transfer audit: each built orvane runs a 1 MB test under strace, and the trace must show,
// for all 24 passes, exactly recordCount transfers of recordSize bytes at the right offsets, one
// system call each and nothing else between a pass's first and last transfer; the scratch file
// cut to nothing once opened and checked, closed and deleted after each step; no sync of any
// kind; each console message one write; and in log mode the log file opened only after the last
// pass. SIGXFSZ is ignored before the first message, so no pass holds a call of it.
#include <gtest/gtest.h>

#include <set>

#include "disk/tests/orvane_expectations.h"
#include "testing/strace_trace.h"

namespace {

// The generator rule and the record-order rule, written out independently of the program.
struct ReferenceGenerator {
    // The audit creates one generator per trace, so step 0 draws its record order from state 1.
    // Before a later step draws, auditTrace has overwritten this field with 1994.
    std::uint32_t state = 1;
    int next()
    {
        // The product is meant to wrap: unsigned 32-bit overflow is the modulus of the generator,
        // and a signed or wider type would change the sequence. Bits 16 to 30 form the result, 0
        // to 32767. From state 1 the new state is 1103527590 and the result 16838.
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

// Draws until recordCount offsets are accepted. The generator comes by reference because rejected
// draws advance it too. Repeated records are kept, so the order is no permutation, and record 0 is
// never chosen. recordCount must lie between 2 and 32767: above that the divisor becomes zero, and
// below it no candidate could pass.
std::vector<long long> recordOffsets(ReferenceGenerator& generator, int recordSize, int recordCount)
{
    std::vector<long long> offsets;
    while (static_cast<int>(offsets.size()) < recordCount) {
        // The integer divisor makes candidates run slightly past the last record, hence the range
        // test below. With 2048 records it is 15, so candidates reach 2184 and those from 2048 up
        // are dropped. The first draw from state 1, 16838, gives record 1122, which at 512 bytes
        // is offset 574464.
        const int candidate = generator.next() / (32767 / recordCount);
        if (candidate >= 1 && candidate < recordCount)
            offsets.push_back(static_cast<long long>(recordSize) * candidate);
    }
    return offsets;
}

// One system call as the trace should show it. Numbers are held as text because they are compared
// with the trace's own text, not parsed.
struct ExpectedTransfer {
    std::string name;
    std::vector<std::string> arguments;  // "*" matches any argument (the buffer)
    std::string result;
};

// The argument count is compared before the loop, so indexing both lists with i stays in range.
// The result must match as well, so a short or failed transfer is a mismatch even when its
// arguments are right.
bool matches(const TracedCall& call, const ExpectedTransfer& expected)
{
    if (call.name != expected.name || call.result != expected.result ||
        call.arguments.size() != expected.arguments.size())
        return false;
    for (std::size_t i = 0; i < call.arguments.size(); ++i)
        if (expected.arguments[i] != "*" && call.arguments[i] != expected.arguments[i])
            return false;
    return true;
}

std::string describe(const ExpectedTransfer& expected)
{
    std::string text = expected.name + "(";
    for (std::size_t i = 0; i < expected.arguments.size(); ++i)
        text += (i > 0 ? ", " : "") + expected.arguments[i];
    return text + ") = " + expected.result;
}

// Builds the call lists in the order of passNames. A sequential pass is one seek to the start plus
// recordCount transfers, 2049 calls at 512 bytes. A random pass has no seek, since pwrite64 and
// pread64 carry their offset, and both random passes use the same offsets in the same order.
std::vector<std::vector<ExpectedTransfer>> expectedPasses(const std::string& fd, int recordSize, int recordCount,
                                                          const std::vector<long long>& offsets)
{
    const std::string size = std::to_string(recordSize);
    std::vector<std::vector<ExpectedTransfer>> passes(4);
    passes[0].push_back({"lseek", {fd, "0", "SEEK_SET"}, "0"});
    passes[1].push_back({"lseek", {fd, "0", "SEEK_SET"}, "0"});
    for (int i = 0; i < recordCount; ++i) {
        passes[0].push_back({"write", {fd, "*", size}, size});
        passes[1].push_back({"read", {fd, "*", size}, size});
    }
    for (long long offset : offsets) {
        passes[2].push_back({"pwrite64", {fd, "*", size, std::to_string(offset)}, size});
        passes[3].push_back({"pread64", {fd, "*", size, std::to_string(offset)}, size});
    }
    return passes;
}

// The console writes a run must make, one per message or report line, in order.
std::vector<std::string> expectedConsoleWrites(const std::string& output, bool logMode)
{
    // The banner and the starting text take places 0 and 1. auditTrace relies on this when it
    // computes the place of a pass message, so another message ahead of the passes would shift
    // that index too.
    std::vector<std::string> writes{orvaneBanner, startingText};
    for (int step = 0; step < 6; ++step)
        for (const std::string& message : passMessages())
            writes.push_back(message);
    if (logMode) {
        writes.push_back(logCompleteText);
        return writes;
    }
    // Line 1 of the block carries the time stamp's newline and two more; every later line ends
    // with its own run of newlines, and none starts with one.
    const std::string block = output.substr(orvaneBanner.size() + progressText().size());
    std::size_t start = 0;
    // The first piece ends after the three newlines. In "A\n\n\nB\n\nC\n" they start at 1, so the
    // piece is the first 4 characters; the loop then cuts "B\n\n" and "C\n".
    std::size_t end = block.find("\n\n\n") + 3;
    while (start < block.size()) {
        writes.push_back(block.substr(start, end - start));
        start = end;
        end = block.find('\n', start);
        while (end != std::string::npos && end < block.size() && block[end] == '\n')
            ++end;
        // Reached when the last line has no newline, and also once start stands at the end of the
        // block, where the loop then stops.
        if (end == std::string::npos)
            end = block.size();
    }
    return writes;
}

const char* const passNames[] = {"sequential write", "sequential read", "random write", "random read"};
// Looked for in the whole trace and on any descriptor, so a sync outside the passes fails the
// audit as well.
const std::set<std::string> syncCalls = {"fsync", "fdatasync", "sync", "syncfs", "msync", "sync_file_range"};

::testing::AssertionResult auditTrace(const std::vector<TracedCall>& calls, const DriveRoot& drives,
                                      const std::string& output, bool logMode)
{
    for (const TracedCall& call : calls)
        if (syncCalls.count(call.name) != 0)
            return ::testing::AssertionFailure() << "a sync call: " << call.line;

    // Positions in calls, not the calls themselves, so that messages can be ordered against
    // transfers, opens and closes by comparing indexes. Descriptor 1 is standard output.
    std::vector<std::size_t> consoleWrites;
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].name == "write" && !calls[i].arguments.empty() && calls[i].arguments[0] == "1")
            consoleWrites.push_back(i);
    // A write past a file size limit must fail as an error, not end the program: the signal is
    // ignored once, before anything is written, and so never inside a pass.
    std::size_t ignored = 0;
    const auto ignoresFileSizeSignal = [](const TracedCall& call) {
        return call.name == "rt_sigaction" && call.arguments.size() >= 2 && call.arguments[0] == "SIGXFSZ" &&
               call.arguments[1].rfind("{sa_handler=SIG_IGN", 0) == 0;
    };
    while (ignored < calls.size() && !ignoresFileSizeSignal(calls[ignored]))
        ++ignored;
    // The empty test must come first, since front() needs an element. If the signal is never
    // ignored, the search ends at calls.size(), which is past any console write and fails here
    // too.
    if (consoleWrites.empty() || ignored > consoleWrites.front())
        return ::testing::AssertionFailure() << "SIGXFSZ is not ignored before the banner";
    const std::vector<std::string> messages = expectedConsoleWrites(output, logMode);
    if (consoleWrites.size() != messages.size())
        return ::testing::AssertionFailure() << consoleWrites.size() << " console writes for " << messages.size()
                                             << " messages";
    // Lengths stand in for the text, because strace runs with -s 0 and leaves out the buffer
    // contents. A message split in two or joined with its neighbour changes the count or a length.
    // The tests check the text itself from the captured output.
    for (std::size_t m = 0; m < messages.size(); ++m) {
        const std::string size = std::to_string(messages[m].size());
        const TracedCall& call = calls[consoleWrites[m]];
        if (call.arguments.size() != 3 || call.arguments[2] != size || call.result != size)
            return ::testing::AssertionFailure() << "message " << m << " (\"" << messages[m]
                                                 << "\") is not one write: " << call.line;
    }

    // The quotes belong to the argument as strace prints a path, and the comparison is exact.
    // Paths are printed in full despite -s 0, which shortens other strings.
    const std::string scratch = "\"" + drives.scratchPath() + "\"";
    const std::string log = "\"" + drives.logPath() + "\"";
    auto isOpenOf = [](const TracedCall& call, const std::string& path) {
        return call.name == "openat" && call.arguments.size() >= 3 && call.arguments[1] == path;
    };
    // Either system call may delete the file, depending on how the C library does it; the path is
    // argument 0 of unlink and argument 1 of unlinkat.
    auto isUnlinkOf = [](const TracedCall& call, const std::string& path) {
        return (call.name == "unlink" && call.arguments.size() == 1 && call.arguments[0] == path) ||
               (call.name == "unlinkat" && call.arguments.size() == 3 && call.arguments[1] == path);
    };

    ReferenceGenerator generator;
    // Index of the first call not yet accounted for. It moves forward only, so the steps and
    // passes must appear in the trace in their order.
    std::size_t cursor = 0;
    std::size_t lastTransfer = 0;
    for (int step = 0; step < 6; ++step) {
        // Sizes run from 512 to 16384 bytes and counts from 2048 down to 64, so their product
        // stays 1048576, the 1 MB the tests ask for.
        const int recordSize = 512 << step;
        const int recordCount = 1048576 / recordSize;
        const std::string where = "step " + std::to_string(step) + " (" + std::to_string(recordSize) + "-byte records)";

        std::size_t open = cursor;
        while (open < calls.size() && !isOpenOf(calls[open], scratch))
            ++open;
        if (open == calls.size())
            return ::testing::AssertionFailure() << where << ": the scratch file is never opened";
        const TracedCall& opened = calls[open];
        // Opened without waiting (a FIFO at the name must not hold the run) and without cutting;
        // the cut comes once the file is known to be a plain one of one name, before any pass.
        for (const char* flag : {"O_RDWR", "O_CREAT", "O_NOFOLLOW", "O_NONBLOCK"})
            if (opened.arguments[2].find(flag) == std::string::npos)
                return ::testing::AssertionFailure() << where << ": opened without " << flag << ": " << opened.line;
        if (opened.arguments[2].find("O_TRUNC") != std::string::npos)
            return ::testing::AssertionFailure() << where << ": the open cuts the file before it is checked: " << opened.line;
        // Taken afresh in each step, since the descriptor number is whatever this open returned.
        const std::string fd = opened.result;
        if (fd.empty() || fd[0] == '-')
            return ::testing::AssertionFailure() << where << ": the open failed: " << opened.line;
        // Walks to the first ftruncate on this descriptor. Calls on other descriptors are passed
        // over, while on this one only status and fcntl calls may come before the cut.
        std::size_t cut = open + 1;
        while (cut < calls.size() && !(calls[cut].name == "ftruncate" && !calls[cut].arguments.empty() &&
                                       calls[cut].arguments[0] == fd)) {
            const std::string& name = calls[cut].name;
            if (!calls[cut].arguments.empty() && calls[cut].arguments[0] == fd && name != "fstat" && name != "newfstatat" &&
                name != "fcntl")
                return ::testing::AssertionFailure() << where << ": a call on the file before it is cut: " << calls[cut].line;
            ++cut;
        }
        if (cut == calls.size() || calls[cut].arguments.size() != 2 || calls[cut].arguments[1] != "0" ||
            calls[cut].result != "0")
            return ::testing::AssertionFailure() << where << ": the scratch file is not cut to nothing after its open";

        // Must run before the state is set to 1994: the program also draws the order before its
        // random write reseeds. Swapped, step 0 would be checked against the order of seed 1994
        // instead of state 1.
        const std::vector<long long> offsets = recordOffsets(generator, recordSize, recordCount);
        generator.state = 1994;  // the random write reseeds after this step's order was drawn
        const auto passes = expectedPasses(fd, recordSize, recordCount, offsets);
        cursor = cut + 1;
        for (int pass = 0; pass < 4; ++pass) {
            std::size_t first = cursor;
            while (first < calls.size() && (calls[first].arguments.empty() || calls[first].arguments[0] != fd))
                ++first;
            // The 2 skips the banner and the starting text: step 1, pass 2 is console write 8. The
            // message must lie between the end of the previous pass and the first call on the
            // file.
            const std::size_t message = consoleWrites[2 + 4 * static_cast<std::size_t>(step) + static_cast<std::size_t>(pass)];
            if (message < cursor || message > first)
                return ::testing::AssertionFailure() << where << ", " << passNames[pass]
                                                     << ": its message is not printed right before the pass";
            const auto& expected = passes[static_cast<std::size_t>(pass)];
            for (std::size_t j = 0; j < expected.size(); ++j) {
                // Calls are matched at consecutive positions, without skipping any, so even a call
                // on another descriptor inside a pass is reported as a mismatch.
                const std::size_t at = first + j;
                if (at >= calls.size() || !matches(calls[at], expected[j]))
                    return ::testing::AssertionFailure()
                           << where << ", " << passNames[pass] << ", call " << j << " of the pass: "
                           << (at < calls.size() ? calls[at].line : "end of trace") << "\nexpected "
                           << describe(expected[j]);
            }
            cursor = first + expected.size();
            lastTransfer = cursor - 1;
        }

        // Stops at the next call on the descriptor, whatever it is. A surplus transfer after the
        // random read would be found here instead of the close.
        std::size_t close = cursor;
        while (close < calls.size() && (calls[close].arguments.empty() || calls[close].arguments[0] != fd))
            ++close;
        if (close == calls.size() || calls[close].name != "close" || calls[close].result != "0")
            return ::testing::AssertionFailure() << where << ": the next call on the scratch file is no close: "
                                                 << (close < calls.size() ? calls[close].line : "end of trace");
        std::size_t unlink = close + 1;
        // A new open of the scratch file also ends the search, so that a later step's delete
        // cannot pass for this one's.
        while (unlink < calls.size() && !isUnlinkOf(calls[unlink], scratch) && !isOpenOf(calls[unlink], scratch))
            ++unlink;
        if (unlink == calls.size() || !isUnlinkOf(calls[unlink], scratch) || calls[unlink].result != "0")
            return ::testing::AssertionFailure() << where << ": the scratch file is not deleted after the step";
        cursor = unlink + 1;
    }
    for (std::size_t i = cursor; i < calls.size(); ++i)
        if (isOpenOf(calls[i], scratch))
            return ::testing::AssertionFailure() << "a seventh scratch file: " << calls[i].line;

    std::vector<std::size_t> logOpens;
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (isOpenOf(calls[i], log))
            logOpens.push_back(i);
    if (!logMode)
        return logOpens.empty() ? ::testing::AssertionSuccess()
                                : ::testing::AssertionFailure() << "console mode opened the log: " << calls[logOpens[0]].line;
    // An index below lastTransfer, which now marks the final random read of step 5, means the log
    // was opened while passes were still to come.
    if (logOpens.size() != 1 || logOpens[0] < lastTransfer)
        return ::testing::AssertionFailure() << "the log must be opened once, after the last pass";
    const TracedCall& logOpen = calls[logOpens[0]];
    for (const char* flag : {"O_WRONLY", "O_CREAT", "O_APPEND"})
        if (logOpen.arguments[2].find(flag) == std::string::npos)
            return ::testing::AssertionFailure() << "log opened without " << flag << ": " << logOpen.line;
    std::size_t logClose = logOpens[0] + 1;
    while (logClose < calls.size() && !(calls[logClose].name == "close" && calls[logClose].arguments[0] == logOpen.result))
        ++logClose;
    // In log mode the last console write is the closing message, so its index must be above that
    // of the close.
    if (logClose == calls.size() || calls[logClose].result != "0" || consoleWrites.back() < logClose)
        return ::testing::AssertionFailure() << "the log must be closed before the closing message";
    return ::testing::AssertionSuccess();
}

class TransferAudit : public ::testing::TestWithParam<ProgramBuild> {
protected:
    void SetUp() override { SKIP_UNLESS_RUNNABLE(GetParam()); }

    // Returns the parsed trace and hands the program's own outcome back through result. Callers
    // check the exit status first, as a run that did not succeed gives no trace worth auditing.
    std::vector<TracedCall> tracedRun(const std::vector<std::string>& arguments, ProgramRun& result)
    {
        const std::string tracePath = traces.path + "/trace";
        RunOptions options = orvaneOptions(drives, arguments);
        // LeakSanitizer cannot run under ptrace.
        options.environment.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
        // -f follows child processes, -qq drops strace's own notices, and -o sends the trace to a
        // file, so it does not mix with the output the tests compare.
        options.wrapper = {"strace", "-f", "-qq", "-s", "0", "-o", tracePath};
        result = runProgram(programPath(GetParam()), options);
        return parseTrace(readWholeFile(tracePath));
    }

    DriveRoot drives;
    // Kept apart from drives, so the trace file does not show up in the directory listing that the
    // tests compare.
    TestDirectory traces;
};

TEST_P(TransferAudit, ConsoleRun)
{
    ProgramRun result;
    const std::vector<TracedCall> calls = tracedRun({"d", "1"}, result);
    ASSERT_EQ(result.exitStatus, 0) << "strace is needed (.ci/run installs it); " << describeEnding(result);
    const std::string opening = orvaneBanner + progressText();
    // Asserted, not just expected: the substr calls here and in expectedConsoleWrites start at
    // this length and would throw on shorter output.
    ASSERT_EQ(result.standardOutput.compare(0, opening.size(), opening), 0) << result.standardOutput;
    ASSERT_TRUE(isResultsBlock(result.standardOutput.substr(opening.size()), 1, 'D'));
    EXPECT_TRUE(auditTrace(calls, drives, result.standardOutput, false));
    // Only the drive directory may remain: no scratch file and no log.
    EXPECT_EQ(treeOf(drives.root.path), std::vector<std::string>{"d"});
}

TEST_P(TransferAudit, LogRun)
{
    ProgramRun result;
    const std::vector<TracedCall> calls = tracedRun({"d", "1", "1"}, result);
    ASSERT_EQ(result.exitStatus, 0) << "strace is needed (.ci/run installs it); " << describeEnding(result);
    ASSERT_EQ(result.standardOutput, orvaneBanner + progressText() + logCompleteText);
    EXPECT_TRUE(auditTrace(calls, drives, result.standardOutput, true));
    // The log is the one file a log run leaves behind.
    EXPECT_EQ(treeOf(drives.root.path), (std::vector<std::string>{"d", "d/ORVANE.LOG"}));
}

INSTANTIATE_TEST_SUITE_P(EveryBuild, TransferAudit, ::testing::ValuesIn(buildsOf("orvane")), testNameOf);

}  // namespace
