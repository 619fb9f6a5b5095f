// The reading of machine code the folding guards rest on, on small excerpts of real objdump
// output: what an instruction does, where the loops are, and what lies between two clock
// readings. A guard that misreads these would pass a folded loop or fail a sound one.
#include <gtest/gtest.h>

#include "testing/machine_code.h"

namespace {

// A pass whose record loop may fail: the failure path prints a message and returns without the
// end reading, so it is not part of the span.
const char* const passWithFailurePath = R"(
build/bin/orvane:     file format elf64-x86-64

Disassembly of section .text:

0000000000001780 <bool runSequentialRead<PlatformIo>(PlatformIo::File, RecordSizeStep const&, StepBuffers&, PassTable&)>:
    1780:	call   1b70 <printStatus(char const*)>
    17bc:	call   2c70 <millisecondsSinceStart()>
    17c1:	pxor   %xmm0,%xmm0
    17e7:	movsd  %xmm0,(%rcx)
    17eb:	call   27e0 <seekScratchFileToStart(ScratchFile)>
    17f3:	test   %eax,%eax
    17f5:	jle    1848 <bool runSequentialRead<PlatformIo>(PlatformIo::File, RecordSizeStep const&, StepBuffers&, PassTable&)+0xc8>
    17f7:	xor    %r15d,%r15d
    17fa:	jmp    180a <bool runSequentialRead<PlatformIo>(PlatformIo::File, RecordSizeStep const&, StepBuffers&, PassTable&)+0x8a>
    17fc:	nopl   0x0(%rax)
    1800:	add    $0x1,%r15d
    1804:	cmp    0x4(%rbx),%r15d
    1808:	jge    1848 <bool runSequentialRead<PlatformIo>(PlatformIo::File, RecordSizeStep const&, StepBuffers&, PassTable&)+0xc8>
    180a:	mov    (%r12),%rsi
    1814:	call   2810 <readScratchRecord(ScratchFile, void*, unsigned long)>
    181f:	cmp    %rax,%rdx
    1822:	je     1800 <bool runSequentialRead<PlatformIo>(PlatformIo::File, RecordSizeStep const&, StepBuffers&, PassTable&)+0x80>
    1824:	lea    0x1835(%rip),%rdi        # 3060 <_IO_stdin_used+0x60>
    182b:	call   1b70 <printStatus(char const*)>
    1834:	xor    %eax,%eax
    1840:	ret
    1841:	nopl   0x0(%rax)
    1848:	call   2c70 <millisecondsSinceStart()>
    184d:	pxor   %xmm0,%xmm0
    18a4:	ret

0000000000001900 <caller()>:
    1900:	jmp    1780 <bool runSequentialRead<PlatformIo>(PlatformIo::File, RecordSizeStep const&, StepBuffers&, PassTable&)>
)";

// Nested loops, and a block placed after the return that jumps back into the main path: that
// backward jump closes no loop.
const char* const nestedLoopsAndColdBlock = R"(
0000000000001650 <runCreateTest(TestTiming&)>:
    165d:	call   1e50 <millisecondsSinceStart()>
    1681:	test   %eax,%eax
    1683:	jle    1729 <runCreateTest(TestTiming&)+0xd9>
    16a0:	movl   $0x0,0x29ce(%rip)        # 4078 <loopCounter>
    16aa:	xor    %eax,%eax
    16b0:	cltq
    16c7:	call   1070 <memset@plt>
    16cc:	mov    %rbx,0x29d5(%rip)        # 40a8 <lastRecord>
    1700:	add    $0x1,%eax
    1709:	cmp    $0x7ff,%eax
    170e:	jle    16b0 <runCreateTest(TestTiming&)+0x60>
    1716:	add    $0x1,%eax
    171f:	cmp    0x8(%r13),%eax
    1723:	jl     16a0 <runCreateTest(TestTiming&)+0x50>
    1725:	jmp    1740 <runCreateTest(TestTiming&)+0xf0>
    1729:	xor    %eax,%eax
    172b:	jmp    1725 <runCreateTest(TestTiming&)+0xd5>
    1740:	call   1e50 <millisecondsSinceStart()>
    1745:	ret
)";

// A clock reading planted inside the loop.
const char* const clockInLoop = R"(
00000000000013d0 <runNullLoopTest(TestTiming&)>:
    13ee:	call   1e50 <millisecondsSinceStart()>
    13fe:	xor    %eax,%eax
    1410:	add    $0x1,%eax
    1412:	call   1e50 <millisecondsSinceStart()>
    1413:	cmp    %eax,%ebx
    1415:	jg     1410 <runNullLoopTest(TestTiming&)+0x40>
    141d:	call   1e50 <millisecondsSinceStart()>
    143d:	ret
)";

// Loops and spans refer to instructions by their index in function.code. Turning those into
// addresses, in the same order, lets a test compare them with the excerpts above. The indices must
// come from this same function, as they are not checked against its size.
std::vector<std::uint64_t> addressesOf(const MachineFunction& function, const std::vector<std::size_t>& indices)
{
    std::vector<std::uint64_t> addresses;
    for (std::size_t index : indices)
        addresses.push_back(function.code[index].address);
    return addresses;
}

TEST(MachineCode, ObjdumpTextBecomesFunctionsOfInstructions)
{
    const Disassembly disassembly = parseDisassembly(passWithFailurePath);
    EXPECT_EQ(disassembly.fileFormat, "elf64-x86-64");
    EXPECT_TRUE(isX86_64(disassembly));
    ASSERT_EQ(disassembly.functions.size(), 2u);
    const MachineFunction& pass = disassembly.functions[0];
    EXPECT_EQ(pass.name, "bool runSequentialRead<PlatformIo>(PlatformIo::File, RecordSizeStep const&, StepBuffers&, PassTable&)");
    // This counts all the lines of the function in the excerpt, the two nopl fillers and the
    // failure path included, so an index used below is simply the line's position counted from 0.
    ASSERT_EQ(pass.code.size(), 25u);
    // Index 14 is the call at 0x1814. Its target is the number objdump prints before the angle
    // brackets, and calleeName gives the symbol without its parameter list.
    const Instruction& transfer = pass.code[14];
    EXPECT_EQ(transfer.address, 0x1814u);
    EXPECT_EQ(transfer.mnemonic, "call");
    EXPECT_TRUE(transfer.hasTarget);
    EXPECT_EQ(transfer.target, 0x2810u);
    EXPECT_EQ(calleeName(transfer), "readScratchRecord");
    // Index 17 is the lea at 0x1824: what follows the # goes to comment, and operands ends before
    // the blanks that lead up to it.
    EXPECT_EQ(pass.code[17].comment, "3060 <_IO_stdin_used+0x60>");
    EXPECT_EQ(pass.code[17].operands, "0x1835(%rip),%rdi");

    // The name asked for stops at the opening bracket, so a leading part of the full signature is
    // enough to find the function.
    EXPECT_EQ(functionsNamed(disassembly, "bool runSequentialRead<PlatformIo>(").size(), 1u);
    // The jmp at 0x1900 in caller() goes to 0x1780, the first address of pass. The jumps within
    // pass land behind its start, and no instruction in the excerpt targets 0x1900, so caller()
    // itself counts as not called.
    EXPECT_TRUE(isCalled(disassembly, pass)) << "a tail jump is a call";
    EXPECT_FALSE(isCalled(disassembly, disassembly.functions[1]));
    EXPECT_FALSE(isX86_64(parseDisassembly("x:     file format elf64-littleaarch64\n")));
}

// One line of objdump text and what the three classifiers must say of it. store implies memory in
// the table's rows, while memory without store marks an instruction that reads only.
struct InstructionCase {
    const char* text;
    Operation operation;
    bool memory;
    bool store;
};

// Rows often come in near pairs that differ in one property. Subtracting 0xffffffff from a 32-bit
// register adds 1, so it is an increment. lea and nopw are written with an address but touch no
// memory; push names no address yet stores to the stack. In "cmpl $0x0,0x8(%r14)" the memory
// operand stands last, where a destination would, but is only read. mulss (single precision) and
// mulpd (packed) must not pass for the scalar double multiply mulsd.
const InstructionCase instructionCases[] = {
    {"add    $0x1,%eax", Operation::Increment, false, false},
    {"inc    %r15d", Operation::Increment, false, false},
    {"sub    $0xffffffff,%ecx", Operation::Increment, false, false},
    {"lea    0x1(%rcx),%eax", Operation::Increment, false, false},
    {"addl   $0x1,0x180(%r14)", Operation::Other, true, true},  // a counter in memory is no register increment
    {"add    %eax,%eax", Operation::Other, false, false},      // half of a shift-and-add
    {"lea    (%rax,%rax,4),%eax", Operation::Other, false, false},
    {"shl    $0x2,%eax", Operation::Other, false, false},
    {"cmp    %eax,%ebx", Operation::Compare, false, false},
    {"cmp    0x4(%rbx),%r15d", Operation::Compare, true, false},
    {"cmpl   $0x0,0x8(%r14)", Operation::Compare, true, false},
    {"jg     1410 <runNullLoopTest(TestTiming&)+0x40>", Operation::ConditionalBranch, false, false},
    {"jmp    180a <f()+0x8a>", Operation::Jump, false, false},
    {"imul   %ebx,%eax", Operation::IntegerMultiply, false, false},
    {"imul   $0x41c64e6d,%r15d,%r15d", Operation::IntegerMultiply, false, false},
    {"mulsd  %xmm1,%xmm0", Operation::DoubleMultiply, false, false},
    {"vmulsd 0xb27(%rip),%xmm0,%xmm0        # 20a8 <_IO_stdin_used+0xa8>", Operation::DoubleMultiply, true, false},
    {"mulss  %xmm1,%xmm0", Operation::Other, false, false},
    {"mulpd  %xmm1,%xmm0", Operation::Other, false, false},
    {"cvtsd2ss %xmm0,%xmm1", Operation::Conversion, false, false},
    {"vcvtss2sd %xmm1,%xmm1,%xmm0", Operation::Conversion, false, false},
    {"movss  %xmm1,0x2ac7(%rip)        # 4070 <fpAccumulator>", Operation::Other, true, true},
    {"movsd  0x0(%rbp),%xmm0", Operation::Other, true, false},
    {"rep stos %rax,%es:(%rdi)", Operation::Other, true, true},
    {"call   1070 <memset@plt>", Operation::Call, false, false},
    {"call   *%rax", Operation::Call, false, false},
    {"syscall", Operation::SystemCall, false, false},
    {"ret", Operation::Return, false, false},
    {"cs nopw 0x0(%rax,%rax,1)", Operation::Nop, false, false},
    {"data16 cs nopw 0x0(%rax,%rax,1)", Operation::Nop, false, false},
    {"xchg   %ax,%ax", Operation::Nop, false, false},
    {"push   %rbx", Operation::Other, true, true},
};

// Puts the table's rows into one made-up function and parses it once, so the texts go through the
// same parser as real objdump output before they are classified.
TEST(MachineCode, EachInstructionIsClassifiedWithItsMemoryAccess)
{
    std::string text = "0000000000001000 <f()>:\n";
    // The rows share the address 1000: the checks below look at one instruction at a time and pair
    // it with its row by position, not by address.
    for (const InstructionCase& row : instructionCases)
        text += "    1000:\t" + std::string(row.text) + "\n";
    const Disassembly disassembly = parseDisassembly(text);
    ASSERT_EQ(disassembly.functions.size(), 1u);
    // Must hold before the loop: if the parser dropped or split a line, the rows after it would be
    // compared with the wrong instructions, or an index would run past the end.
    ASSERT_EQ(disassembly.functions[0].code.size(), std::size(instructionCases));
    for (std::size_t i = 0; i < std::size(instructionCases); ++i) {
        const Instruction& instruction = disassembly.functions[0].code[i];
        const InstructionCase& row = instructionCases[i];
        EXPECT_EQ(operationOf(instruction), row.operation) << row.text;
        EXPECT_EQ(accessesMemory(instruction), row.memory) << row.text;
        EXPECT_EQ(storesToMemory(instruction), row.store) << row.text;
    }
}

// The excerpt has three backward jumps but two loops. 0x170e to 0x16b0 closes the inner loop and
// 0x1723 to 0x16a0 the outer one. 0x172b jumps back to 0x1725, but from there the path goes on to
// 0x1740 and never returns to 0x172b, so nothing repeats.
TEST(MachineCode, LoopsAreFoundInnerFirstAndAColdBlockIsNone)
{
    const Disassembly disassembly = parseDisassembly(nestedLoopsAndColdBlock);
    ASSERT_EQ(disassembly.functions.size(), 1u);
    const MachineFunction& function = disassembly.functions[0];
    const std::vector<Loop> loops = loopsOf(function);
    ASSERT_EQ(loops.size(), 2u);
    // The inner body runs from the jump's target to the jump. The xor at 0x16aa, which resets the
    // counter, lies just before it and belongs to the outer loop.
    EXPECT_EQ(addressesOf(function, loops[0].body),
              (std::vector<std::uint64_t>{0x16b0, 0x16c7, 0x16cc, 0x1700, 0x1709, 0x170e}));
    EXPECT_EQ(function.code[loops[1].head].address, 0x16a0u);
    // The eleven are the six of the inner loop, 0x16a0 and 0x16aa before it, and 0x1716, 0x171f
    // and 0x1723 after it: an outer body includes the loops nested in it.
    EXPECT_EQ(loops[1].body.size(), 11u);
    // contains takes an index into function.code, as head is one.
    EXPECT_TRUE(loops[1].contains(loops[0].head));

    std::string error;
    // The same function also gives a valid span: its two readings, at 0x165d and 0x1740, both lie
    // outside the loops, so error stays empty.
    const TimedSpan span = timedSpanOf(function, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(span.loops.size(), 2u);
    EXPECT_EQ(function.code[span.endReading].address, 0x1740u);
}

// Membership in the span follows the control flow, not the order of addresses: code that lies
// between the two readings in the listing is left out when no path from the start reading to the
// end reading runs through it.
TEST(MachineCode, TheSpanHoldsOnlyWhatRunsBetweenTheReadings)
{
    const Disassembly disassembly = parseDisassembly(passWithFailurePath);
    const MachineFunction& pass = disassembly.functions[0];
    std::string error;
    const TimedSpan span = timedSpanOf(pass, error);
    // An assertion that stops the test, because the fields of span are used as indices into
    // pass.code right after it.
    ASSERT_EQ(error, "");
    EXPECT_EQ(pass.code[span.startReading].address, 0x17bcu);
    EXPECT_EQ(pass.code[span.endReading].address, 0x1848u);
    // Neither message is in it: the first comes before the start, the second only on the way
    // out of a failed pass, which never reaches the end reading.
    EXPECT_EQ(addressesOf(pass, span.instructions),
              (std::vector<std::uint64_t>{0x17c1, 0x17e7, 0x17eb, 0x17f3, 0x17f5, 0x17f7, 0x17fa, 0x1800, 0x1804,
                                          0x1808, 0x180a, 0x1814, 0x181f, 0x1822}));
    // The loop is entered by the jmp at 0x17fa, which skips the counter step at 0x1800 on the
    // first pass. A round then goes 0x180a, 0x1814, 0x181f, 0x1822, back to 0x1800, 0x1804, 0x1808
    // and on into 0x180a: seven instructions, with a head that is not the lowest address.
    ASSERT_EQ(span.loops.size(), 1u);
    EXPECT_EQ(pass.code[span.loops[0].head].address, 0x180au);  // entered there, so that is its head
    EXPECT_EQ(span.loops[0].body.size(), 7u);
}

// The excerpt reads the clock at 0x13ee, 0x1412 and 0x141d, where a span needs one start and one
// end. The returned span is ignored, since the message is what is tested: it must give the count
// and point at the reading inside the loop.
TEST(MachineCode, AClockReadingInsideALoopIsNamed)
{
    const Disassembly disassembly = parseDisassembly(clockInLoop);
    std::string error;
    timedSpanOf(disassembly.functions[0], error);
    EXPECT_NE(error.find("3 clock readings"), std::string::npos) << error;
    // The listing keeps the instruction as objdump printed it, with its column of blanks, so a
    // change to that spacing breaks this match.
    EXPECT_NE(error.find("0x1412: call   1e50 <millisecondsSinceStart()>   <- inside the loop at 0x1410"),
              std::string::npos)
        << error;
}

// The end reading moved into the loop: two readings, but no span.
TEST(MachineCode, AClockReadingMovedIntoALoopIsNoSpan)
{
    // The count of two readings is right here, so counting alone would accept it. The second one,
    // at 0x1412, lies between 0x1410 and the jump back at 0x1415 and would run on each round.
    const Disassembly disassembly = parseDisassembly(R"(
00000000000013d0 <runNullLoopTest(TestTiming&)>:
    13ee:	call   1e50 <millisecondsSinceStart()>
    1410:	add    $0x1,%eax
    1412:	call   1e50 <millisecondsSinceStart()>
    1413:	cmp    %eax,%ebx
    1415:	jg     1410 <runNullLoopTest(TestTiming&)+0x40>
    143d:	ret
)");
    std::string error;
    timedSpanOf(disassembly.functions[0], error);
    // Position 0 means the message opens with this text, so a complaint about the number of
    // readings placed before it would fail the test.
    EXPECT_EQ(error.find("a clock reading inside the loop at 0x1410"), 0u) << error;
}

}  // namespace
