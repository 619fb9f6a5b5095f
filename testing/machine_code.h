// A built program's machine code as objdump shows it, taken apart for the folding guard: its
// functions and instructions, the control flow between them, the loops of a function and the
// instructions that lie between its two clock readings. It knows x86-64 only; the guard skips
// other processor families rather than read their code with the wrong rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Instruction {
    std::uint64_t address = 0;
    std::string prefixes;   // "rep", "lock", "cs" ... in front of the mnemonic, blank-separated
    std::string mnemonic;   // "add", "imul", "call", "jle"
    std::string operands;   // AT&T operands, destination last; without objdump's comment
    std::string comment;    // objdump's note on a rip-relative operand, "4078 <loopCounter>"
    bool hasTarget = false;     // a direct jump or call
    std::uint64_t target = 0;
    std::string targetName;     // "memset@plt", "runNullLoopTest(TestTiming&)+0x40"
    std::string text;           // the whole line, for messages
};

struct MachineFunction {
    std::string name;  // demangled, "runCopyTest(TestTiming&)"
    std::vector<Instruction> code;
};

struct Disassembly {
    std::string fileFormat;  // "elf64-x86-64"
    std::vector<MachineFunction> functions;
};

// The text of `objdump -d -C -w --no-show-raw-insn`, taken apart.
Disassembly parseDisassembly(const std::string& objdumpText);

// Runs objdump on the program; on failure the result has no functions and `error` says why.
Disassembly disassembleProgram(const std::string& path, std::string& error);

bool isX86_64(const Disassembly& disassembly);

// Every function whose name starts with `namePrefix`, compiler clones (" [clone .isra.0]")
// included: the guard checks each copy that exists.
std::vector<const MachineFunction*> functionsNamed(const Disassembly& disassembly, const std::string& namePrefix);

// Whether some call or jump elsewhere in the program reaches the function's first instruction;
// a function nobody calls was inlined where it runs, and its own copy proves nothing.
bool isCalled(const Disassembly& disassembly, const MachineFunction& function);

// What one instruction does, as far as the guard's rules care.
enum class Operation {
    Increment,          // add/sub of 1, inc, or lea 1(%r),%r, on a register
    Compare,            // cmp, test
    ConditionalBranch,  // every j.. but jmp
    Jump,               // jmp
    IntegerMultiply,    // imul, mul, mulx
    DoubleMultiply,     // mulsd, vmulsd: one scalar double-precision multiplication
    Conversion,         // cvt..., vcvt...
    Call,               // call
    SystemCall,         // syscall, sysenter, int
    Return,             // ret
    Nop,                // padding
    Other,
};

Operation operationOf(const Instruction& instruction);

// Whether an operand is memory (an address in parentheses); nops and lea only compute one.
bool accessesMemory(const Instruction& instruction);
// Whether the destination, the last operand, is memory.
bool storesToMemory(const Instruction& instruction);

// The called routine's plain name: "memset@plt" and "memset" give "memset",
// "readScratchRecord(ScratchFile, void*, unsigned long)" gives "readScratchRecord"; empty for an
// indirect call.
std::string calleeName(const Instruction& instruction);

// A call, or a jump out of the function (a tail call).
bool leavesFunction(const MachineFunction& function, const Instruction& instruction);

// A loop: the instructions (indices into the function's code, ascending) of the natural loop of
// every back edge to one head.
struct Loop {
    std::size_t head = 0;
    std::vector<std::size_t> body;
    bool contains(std::size_t index) const;
};

// All loops of the function, smallest first; an inner loop comes before the loop around it.
std::vector<Loop> loopsOf(const MachineFunction& function);

// The instructions on every path from just after instruction `from` to just before `to`
// (indices ascending): what runs between two clock readings. Empty when `to` cannot be reached.
std::vector<std::size_t> instructionsBetween(const MachineFunction& function, std::size_t from, std::size_t to);

// The loop instructions as one line each, "  1410: add $0x1,%eax", for messages.
std::string listing(const MachineFunction& function, const std::vector<std::size_t>& indices);
std::string hexAddress(std::uint64_t address);

// The clock readings of the two timed programs: calls of our platform's millisecond clock or of
// the system's clocks beneath it.
bool isClockReading(const Instruction& instruction);

// A function's timed span: its two clock readings and what lies between them. `error` says what
// was found instead when there are not exactly two readings, the second after the first.
struct TimedSpan {
    std::size_t startReading = 0;
    std::size_t endReading = 0;
    std::vector<std::size_t> instructions;
    std::vector<Loop> loops;  // the loops whose head lies inside the span, smallest first
};

TimedSpan timedSpanOf(const MachineFunction& function, std::string& error);
