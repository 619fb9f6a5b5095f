// The folding guard for veskar: every build's machine code of every timed loop, checked against
// what the test claims to time. A new compiler, a flag or a refactor that folds a loop, turns the
// multiply into shifts and adds, moves a clock reading or inlines a library call makes a build
// fail here, naming the loop and what it holds instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testing/folding_guard.h"

namespace {

// Sorts the instructions of a processor test's loop into kinds and compares the counts with that
// test's table row, so that a loop that was folded, unrolled or rewritten fails with a listing of
// what it holds. Processor loops go from timedFunctions through censusOf to shapeProblems, which
// returns text and leaves the asserting to the test. The memory tests skip the census and look at
// callees and loop nesting instead. Instructions are kept as indices into function.code, so that a
// failure can list them. Kind and memory use are recorded independently, so one instruction can
// land in two fields.
struct LoopCensus {
    int increments = 0;
    int compares = 0;
    int conditionalBranches = 0;
    int jumps = 0;
    int integerMultiplies = 0;
    int doubleMultiplies = 0;
    std::vector<std::size_t> calls;
    std::vector<std::size_t> conversions;
    std::vector<std::size_t> stores;
    std::vector<std::size_t> memoryAccesses;  // other than the source operand of the multiplication
    std::vector<std::size_t> others;          // none of the above: shifts, lea, moves ...
};

LoopCensus censusOf(const MachineFunction& function, const Loop& loop)
{
    LoopCensus census;
    for (std::size_t index : loop.body) {
        const Instruction& instruction = function.code[index];
        const Operation operation = operationOf(instruction);
        switch (operation) {
        case Operation::Increment: ++census.increments; break;
        case Operation::Compare: ++census.compares; break;
        case Operation::ConditionalBranch: ++census.conditionalBranches; break;
        case Operation::Jump: ++census.jumps; break;
        case Operation::IntegerMultiply: ++census.integerMultiplies; break;
        case Operation::DoubleMultiply: ++census.doubleMultiplies; break;
        case Operation::Conversion: census.conversions.push_back(index); break;
        case Operation::Call:
        case Operation::SystemCall: census.calls.push_back(index); break;
        // Padding does no work, so it neither counts nor fails a loop.
        case Operation::Nop: break;
        // Whatever has no case of its own is kept, not dropped: one entry here is enough to fail
        // the loop, so an unexpected kind of instruction cannot pass unnoticed.
        default: census.others.push_back(index);
        }
        // A jump out of the function is a tail call. The switch has counted it as a jump or
        // branch, and it is recorded as a call as well; a plain call is left out because the
        // switch has already put it in the list.
        if (leavesFunction(function, instruction) && operation != Operation::Call)
            census.calls.push_back(index);
        // An instruction that stores is listed as a store only, even if it also reads the same
        // operand. A double multiply may take its source from memory, but an integer multiply that
        // does so is listed as a memory access and fails the loop.
        if (storesToMemory(instruction))
            census.stores.push_back(index);
        else if (accessesMemory(instruction) && operation != Operation::DoubleMultiply &&
                 operation != Operation::Call)
            census.memoryAccesses.push_back(index);
    }
    return census;
}

// One processor test: its loop is the increment, compare and branch plus the named operation.
struct ProcessorLoop {
    const char* function;
    int integerMultiplies;
    int doubleMultiplies;
};

// Each name ends in an opening parenthesis because timedFunctions matches by prefix: the
// parenthesis shuts out longer names and leaves the parameter list open. The integer add row
// equals the null loop's, since the counter's own increment is the one addition either loop may
// hold.
const ProcessorLoop processorLoops[] = {
    {"runNullLoopTest(", 0, 0},
    {"runIntegerAddTest(", 0, 0},
    {"runMultiplyTest(", 1, 0},
    {"runFloatingPointTest(", 0, 1},
};

// Returns an empty string for a loop of the expected shape, otherwise one entry per deviation; no
// check stops the next. A multiply replaced by a shift and a lea, for example, gives "0 integer
// multiplies per iteration, expected 1" and lists both instructions under the last heading.
std::string shapeProblems(const MachineFunction& function, const Loop& loop, const ProcessorLoop& expected)
{
    const LoopCensus census = censusOf(function, loop);
    std::string problems;
    auto count = [&problems](const char* what, int found, int wanted) {
        if (found != wanted)
            problems += "\n  " + std::to_string(found) + " " + what + " per iteration, expected " + std::to_string(wanted);
    };
    auto list = [&](const char* what, const std::vector<std::size_t>& indices) {
        if (!indices.empty())
            problems += std::string("\n  ") + what + ":\n" + listing(function, indices);
    };
    count("counter increments", census.increments, 1);
    count("compares", census.compares, 1);
    count("conditional branches", census.conditionalBranches, 1);
    // Zero jumps and one jump are both accepted, since a loop tested at its top needs a jump back
    // and one tested at its bottom does not. Two jumps are reported against an expected 1.
    if (census.jumps > 1)
        count("jumps", census.jumps, 1);
    count("integer multiplies", census.integerMultiplies, expected.integerMultiplies);
    count("double-precision multiplies", census.doubleMultiplies, expected.doubleMultiplies);
    list("calls", census.calls);
    list("conversions", census.conversions);
    list("stores to memory", census.stores);
    list("memory accesses", census.memoryAccesses);
    list("instructions that are none of increment, compare, branch and the named operation (a shift, lea or "
         "add standing in for a multiply, a spill ...)",
         census.others);
    return problems;
}

// Adds nothing but a suite name of its own, which ties the tests below to the builds of veskar
// named in the instantiation.
class TimedLoopsGuard : public FoldingGuard {};

TEST_P(TimedLoopsGuard, EachProcessorLoopIsItsOperationInRegisters)
{
    for (const ProcessorLoop& expected : processorLoops)
        for (const TimedFunction& timed : timedFunctions(expected.function)) {
            const MachineFunction& function = *timed.function;
            const TimedSpan& span = timed.span;
            // Checked before front() is taken, which is undefined for an empty list. After a
            // failure the loop goes on, so the remaining copies and functions are still checked.
            if (span.loops.size() != 1) {
                ADD_FAILURE() << where(timed) << ": " << span.loops.size()
                              << " loops between the clock readings, expected 1"
                              << (span.loops.empty() ? " (the loop was folded away)"
                                                     : " (unrolled or vectorised: a main loop and a remainder)")
                              << "; the span holds:\n"
                              << listing(function, span.instructions);
                continue;
            }
            const Loop& loop = span.loops.front();
            const std::string problems = shapeProblems(function, loop, expected);
            EXPECT_TRUE(problems.empty()) << where(timed) << ": the loop at " << hexAddress(function.code[loop.head].address)
                                    << " is not what it times:" << problems << "\n  the loop:\n"
                                    << listing(function, loop.body);
            // The census saw the loop's body only. This covers the whole span, so a call before or
            // after the loop, which would add to the measured time, is found too.
            const std::vector<std::size_t> calls = callsAmong(function, span.instructions);
            EXPECT_TRUE(calls.empty()) << where(timed) << ": calls between the clock readings:\n"
                                       << listing(function, calls);
        }
}

// The running value is rounded to single precision once, after the loop, and stored once.
TEST_P(TimedLoopsGuard, FloatingPointValueIsStoredAsSinglePrecisionOnceAfterTheLoop)
{
    for (const TimedFunction& timed : timedFunctions("runFloatingPointTest(")) {
        const MachineFunction& function = *timed.function;
        const TimedSpan& span = timed.span;
        if (span.loops.size() != 1)
            continue;  // reported by the loop test
        std::vector<std::size_t> roundings;
        std::vector<std::size_t> singleStores;
        for (std::size_t index : span.instructions) {
            // Conversions and stores inside the loop are reported by the census; only the code
            // around the loop matters here.
            if (span.loops.front().contains(index))
                continue;
            const Instruction& instruction = function.code[index];
            // A substring search, so the AVX form vcvtsd2ss is found as well.
            if (instruction.mnemonic.find("cvtsd2ss") != std::string::npos)
                roundings.push_back(index);
            // The same mnemonics also load from memory or copy registers, hence the test for a
            // store. The variable is recognised by the symbol in the disassembly's comment on the
            // address.
            if ((instruction.mnemonic == "movss" || instruction.mnemonic == "vmovss") && storesToMemory(instruction) &&
                instruction.comment.find("<fpAccumulator>") != std::string::npos)
                singleStores.push_back(index);
        }
        EXPECT_EQ(roundings.size(), 1u) << where(timed) << ": roundings to single precision after the loop:\n"
                                        << listing(function, roundings);
        EXPECT_EQ(singleStores.size(), 1u) << where(timed) << ": " << singleStores.size()
                                           << " single-precision stores of fpAccumulator after the loop, expected 1; "
                                           << "the span holds:\n"
                                           << listing(function, span.instructions);
        // Indices follow the order of the code, so a store after the loop has a higher index than
        // the last one in the body. This relies on body being in ascending order.
        for (std::size_t store : singleStores)
            EXPECT_GT(store, span.loops.front().body.back()) << where(timed) << ": a store before the loop";
    }
}

// One memory test: the record loop calls the library routine per record, and nothing else is
// called in the span but what the test names.
struct MemoryTest {
    const char* function;
    const char* routine;
    int callsPerRecord;
    const char* messageCall;  // the one call the span holds besides its records, or nullptr
    bool passLoop;            // the record loop is repeated by a loop of passes around it
    bool drawsRecord;         // the record loop draws its record from the generator
};

// The flags are checked both ways: a false passLoop also rejects a loop around the records. The
// copy row, for example, wants one strcpy per record, one printf outside every loop, and an outer
// loop; a second printf fails.
const MemoryTest memoryTests[] = {
    {"runCreateTest(", "memset", 2, nullptr, true, false},
    {"runCopyTest(", "strcpy", 1, "printf", true, false},
    {"runRandomCopyTest(", "strcpy", 1, nullptr, false, true},
};

// The mnemonic must match whole, while the operand is searched for a part: "$0x3039" finds an
// immediate, "0x3039(" a displacement in an address.
bool holdsOperand(const MachineFunction& function, const Loop& loop, const std::string& mnemonic,
                  const std::string& operandPart)
{
    return std::any_of(loop.body.begin(), loop.body.end(), [&](std::size_t index) {
        const Instruction& instruction = function.code[index];
        return instruction.mnemonic == mnemonic && instruction.operands.find(operandPart) != std::string::npos;
    });
}

TEST_P(TimedLoopsGuard, EachFillAndCopyIsALibraryCallPerRecord)
{
    for (const MemoryTest& expected : memoryTests)
        for (const TimedFunction& timed : timedFunctions(expected.function)) {
            const MachineFunction& function = *timed.function;
            const TimedSpan& span = timed.span;
            const std::vector<std::size_t> calls = callsAmong(function, span.instructions);

            // Takes the first loop that holds a call of the routine. A loop of passes holds the
            // same call, so the nesting check further down needs inner loops to come before outer
            // ones in span.loops.
            const Loop* recordLoop = nullptr;
            for (const Loop& loop : span.loops)
                for (std::size_t call : calls)
                    if (recordLoop == nullptr && loop.contains(call) &&
                        calleeName(function.code[call]) == expected.routine)
                        recordLoop = &loop;
            if (recordLoop == nullptr) {
                ADD_FAILURE() << where(timed) << ": no loop between the clock readings calls " << expected.routine
                              << ": it was inlined or dropped; the span holds:\n"
                              << listing(function, span.instructions);
                continue;
            }

            std::vector<std::size_t> recordCalls;
            for (std::size_t call : calls)
                if (recordLoop->contains(call))
                    recordCalls.push_back(call);
            // Both conditions are needed: two calls in the create test's loop could be one memset
            // and something else.
            bool allRoutine = std::all_of(recordCalls.begin(), recordCalls.end(), [&](std::size_t call) {
                return calleeName(function.code[call]) == expected.routine;
            });
            EXPECT_TRUE(allRoutine && recordCalls.size() == static_cast<std::size_t>(expected.callsPerRecord))
                << where(timed) << ": the record loop at " << hexAddress(function.code[recordLoop->head].address)
                << " makes " << recordCalls.size() << " calls, expected " << expected.callsPerRecord << " of "
                << expected.routine << ":\n"
                << listing(function, recordCalls);

            int messageCalls = 0;
            for (std::size_t call : calls) {
                if (recordLoop->contains(call))
                    continue;
                // A message call must lie outside all loops, so one repeated on every pass is a
                // failure.
                const bool isMessage = expected.messageCall != nullptr && calleeName(function.code[call]) == expected.messageCall &&
                                       std::none_of(span.loops.begin(), span.loops.end(),
                                                    [call](const Loop& loop) { return loop.contains(call); });
                // The counter rises only for message calls; the first is let through and a second
                // falls to the failure below.
                if (isMessage && ++messageCalls == 1)
                    continue;
                ADD_FAILURE() << where(timed) << ": a call between the clock readings that is no record's "
                              << expected.routine << ":\n"
                              << listing(function, {call});
            }

            // Containing the head is not enough, as two loops can share one; the larger body shows
            // that this loop lies around the records.
            const bool inPassLoop = std::any_of(span.loops.begin(), span.loops.end(), [&](const Loop& loop) {
                return &loop != recordLoop && loop.body.size() > recordLoop->body.size() &&
                       loop.contains(recordLoop->head);
            });
            EXPECT_EQ(inPassLoop, expected.passLoop)
                << where(timed) << ": " << (expected.passLoop ? "no loop of passes around" : "a loop around")
                << " the record loop at " << hexAddress(function.code[recordLoop->head].address)
                << (expected.passLoop ? ": the passes were merged" : "");

            // The multiplier is 0x41c64e6d and the increment 0x3039 in hexadecimal. The addition
            // may be compiled to an add or folded into a lea, so either is accepted.
            if (expected.drawsRecord) {
                // The generator's step, state * 1103515245 + 12345, inside the loop of moves.
                EXPECT_TRUE(holdsOperand(function, *recordLoop, "imul", "$0x41c64e6d") &&
                            (holdsOperand(function, *recordLoop, "add", "$0x3039") ||
                             holdsOperand(function, *recordLoop, "lea", "0x3039(")))
                    << where(timed) << ": the loop of moves does not draw its record from the generator:\n"
                    << listing(function, recordLoop->body);
            }
        }
}

INSTANTIATE_TEST_SUITE_P(EveryBuild, TimedLoopsGuard, ::testing::ValuesIn(buildsOf("veskar")), testNameOf);

}  // namespace
