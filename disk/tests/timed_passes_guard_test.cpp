// The folding guard for orvane: every build's machine code of the four timed passes. Between a
// pass's two clock readings there may be its seek and its transfers and nothing else: one
// transfer call per record inside the loop, no other call, so no clock reading, no output and no
// allocation; and the platform's transfer routine is one system call.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "testing/folding_guard.h"

namespace {

struct PassCode {
    const char* function;
    const char* seek;      // called once before the records, or nullptr
    const char* transfer;  // the platform routine called once per record
    std::set<std::string> systemTransfer;  // what that routine calls: the C library's system call
};

const PassCode passCodes[] = {
    {"bool runSequentialWrite<PlatformIo>(", "seekScratchFileToStart", "writeScratchRecord", {"write"}},
    {"bool runSequentialRead<PlatformIo>(", "seekScratchFileToStart", "readScratchRecord", {"read"}},
    {"void runRandomWrite<PlatformIo>(", nullptr, "writeScratchRecordAt", {"pwrite", "pwrite64"}},
    {"void runRandomRead<PlatformIo>(", nullptr, "readScratchRecordAt", {"pread", "pread64"}},
};

class TimedPassesGuard : public FoldingGuard {};

TEST_P(TimedPassesGuard, EachPassTimesOneTransferPerRecordAndNothingElse)
{
    for (const PassCode& expected : passCodes)
        for (const TimedFunction& timed : timedFunctions(expected.function)) {
            const MachineFunction& function = *timed.function;
            const TimedSpan& span = timed.span;
            if (span.loops.size() != 1) {
                ADD_FAILURE() << where(timed) << ": " << span.loops.size()
                              << " loops between the clock readings, expected the one loop of records; the span holds:\n"
                              << listing(function, span.instructions);
                continue;
            }
            const Loop& records = span.loops.front();

            std::vector<std::size_t> transfers;
            std::vector<std::size_t> seeks;
            std::vector<std::size_t> strangers;
            for (std::size_t index : span.instructions) {
                const Instruction& instruction = function.code[index];
                const bool isSystemCall = operationOf(instruction) == Operation::SystemCall;
                if (!leavesFunction(function, instruction) && !isSystemCall)
                    continue;
                const std::string callee = calleeName(instruction);
                const bool inLoop = records.contains(index);
                if (inLoop && (callee == expected.transfer || expected.systemTransfer.count(callee) != 0 || isSystemCall))
                    transfers.push_back(index);
                else if (!inLoop && expected.seek != nullptr && callee == expected.seek)
                    seeks.push_back(index);
                else
                    strangers.push_back(index);
            }
            EXPECT_TRUE(strangers.empty()) << where(timed)
                                           << ": calls between the clock readings that are no seek or transfer of the "
                                              "pass (a clock reading, output, an allocation ...):\n"
                                           << listing(function, strangers);
            EXPECT_EQ(transfers.size(), 1u) << where(timed) << ": the loop of records at "
                                            << hexAddress(function.code[records.head].address) << " makes "
                                            << transfers.size() << " transfers per record, expected one call of "
                                            << expected.transfer << ":\n"
                                            << listing(function, records.body);
            EXPECT_EQ(seeks.size(), expected.seek != nullptr ? 1u : 0u)
                << where(timed) << ": seeks before the loop of records:\n" << listing(function, seeks);
        }
}

// What a transfer call costs beyond the system call itself: the platform routine must be that
// one call (or system-call instruction) and nothing more.
TEST_P(TimedPassesGuard, EachTransferRoutineIsOneSystemCall)
{
    for (const PassCode& expected : passCodes) {
        const std::vector<const MachineFunction*> routines =
            functionsNamed(*disassembly, std::string(expected.transfer) + "(");
        ASSERT_FALSE(routines.empty()) << GetParam().buildName << ": no function " << expected.transfer;
        for (const MachineFunction* routine : routines) {
            std::vector<std::size_t> calls;
            bool oneSystemCall = false;
            for (std::size_t i = 0; i < routine->code.size(); ++i) {
                const Instruction& instruction = routine->code[i];
                if (operationOf(instruction) == Operation::SystemCall || leavesFunction(*routine, instruction))
                    calls.push_back(i);
            }
            if (calls.size() == 1) {
                const Instruction& call = routine->code[calls.front()];
                oneSystemCall = operationOf(call) == Operation::SystemCall ||
                                expected.systemTransfer.count(calleeName(call)) != 0;
            }
            EXPECT_TRUE(oneSystemCall) << GetParam().buildName << ", " << routine->name
                                       << ": expected exactly one call of the system's transfer, found:\n"
                                       << listing(*routine, calls);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryBuild, TimedPassesGuard, ::testing::ValuesIn(buildsOf("orvane")), testNameOf);

}  // namespace
