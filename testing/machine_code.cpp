// objdump's text taken apart, and the control flow of one function: successors of every
// instruction, the natural loop of every back edge, and the paths between two clock readings.
// The graph is built per instruction rather than per block: the timed functions are a few dozen
// instructions long, and per instruction there is no block boundary to get wrong.
#include "testing/machine_code.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "testing/program_runner.h"

namespace {

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    // A text of nothing but blanks must leave here: find_last_not_of would find nothing either,
    // and substr with npos as its start throws.
    if (first == std::string::npos)
        return "";
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    // compare clips the range to the text's own length, so a text shorter than the prefix is
    // simply unequal and nothing throws.
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool isHexNumber(const std::string& text)
{
    // Lower-case digits only, and empty is no number. The callers rely on this check before
    // std::stoull, which throws on text without a leading number.
    return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// "<hex> <name>", as objdump writes a jump target and a function heading (without its colon).
bool splitAddressAndName(const std::string& text, std::uint64_t& address, std::string& name)
{
    const std::size_t blank = text.find(" <");
    // The three characters counted besides the address and the name are " <" and ">". The size
    // check keeps the length below from wrapping around: "1410 <f>" has blank = 4 and size 8, so
    // the name starts at 6 and is 8 - 4 - 3 = 1 long.
    if (blank == std::string::npos || text.size() < blank + 3 || text.back() != '>' ||
        !isHexNumber(text.substr(0, blank)))
        return false;
    // address and name are written only once the whole shape has matched; after a false return
    // they hold what the caller put there.
    address = std::stoull(text.substr(0, blank), nullptr, 16);
    name = text.substr(blank + 2, text.size() - blank - 3);
    return true;
}

bool isPrefix(const std::string& word)
{
    static const std::set<std::string> prefixes = {"rep",  "repz", "repe", "repnz",  "repne",  "lock",
                                                   "cs",   "ds",   "ss",   "es",     "fs",     "gs",
                                                   "data16", "data32", "addr32", "notrack", "bnd"};
    // The rex prefixes are matched by their beginning because objdump adds flag letters to them,
    // as in "rex.W".
    return prefixes.count(word) != 0 || startsWith(word, "rex");
}

// "mnemonic operands # comment", with prefixes in front of the mnemonic.
Instruction parseInstruction(std::uint64_t address, const std::string& text)
{
    Instruction instruction;
    instruction.address = address;
    instruction.text = text;
    std::string body = text;
    const std::size_t hash = body.find('#');
    // The comment is cut off before the words are read, so its address and name cannot end up
    // among the operands.
    if (hash != std::string::npos) {
        instruction.comment = trimmed(body.substr(hash + 1));
        body = body.substr(0, hash);
    }
    std::istringstream words(body);
    std::string word;
    // Each prefix read is appended with a blank between: "cs nopw 0x0(%rax,%rax,1)" gives the
    // prefix "cs" and stops with word = "nopw".
    while (words >> word && isPrefix(word))
        instruction.prefixes += (instruction.prefixes.empty() ? "" : " ") + word;
    // When the line ends after a prefix, the failed read leaves that prefix in word. This test
    // keeps it from becoming the mnemonic, which then stays empty.
    if (!isPrefix(word))
        instruction.mnemonic = word;
    std::string rest;
    // The rest is taken as a line, not as a word, because operands may hold blanks, as "1410
    // <main>" does.
    std::getline(words, rest);
    instruction.operands = trimmed(rest);

    // A direct jump or call: "1410 <runNullLoopTest(TestTiming&)+0x40>".
    if (!instruction.mnemonic.empty() && (instruction.mnemonic[0] == 'j' || startsWith(instruction.mnemonic, "call")))
        instruction.hasTarget = splitAddressAndName(instruction.operands, instruction.target, instruction.targetName);
    // An indirect operand such as "*%rax" is not an address with a name, so hasTarget stays false.
    // successorsOf and leavesFunction tell indirect jumps from direct ones by that.
    return instruction;
}

// The operands split at the commas between them, not at those inside an address.
std::vector<std::string> operandList(const std::string& operands)
{
    std::vector<std::string> list;
    std::string current;
    int depth = 0;
    for (char c : operands) {
        if (c == '(')
            ++depth;
        if (c == ')')
            --depth;
        // Only a comma outside parentheses separates: "0x0(,%rax,8),%ecx" gives "0x0(,%rax,8)" and
        // "%ecx".
        if (c == ',' && depth == 0) {
            list.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // No operands give an empty list rather than one empty entry, so callers check the size before
    // they index or call back().
    if (!current.empty())
        list.push_back(current);
    return list;
}

bool isRegister(const std::string& operand)
{
    return !operand.empty() && operand[0] == '%';
}

// Binary search, so the code must be in ascending address order, as objdump prints it. The
// function's size stands for "not here", both for an address outside the function and for one that
// falls inside an instruction.
std::size_t indexOfAddress(const MachineFunction& function, std::uint64_t address)
{
    const auto found = std::lower_bound(function.code.begin(), function.code.end(), address,
                                        [](const Instruction& instruction, std::uint64_t a) { return instruction.address < a; });
    if (found == function.code.end() || found->address != address)
        return function.code.size();
    return static_cast<std::size_t>(found - function.code.begin());
}

// A conditional branch has up to two successors, its target and the next instruction. A call has
// just the next one: it is treated as returning, and the callee's code is not followed.
std::vector<std::size_t> successorsOf(const MachineFunction& function, std::size_t index)
{
    const Instruction& instruction = function.code[index];
    const Operation operation = operationOf(instruction);
    std::vector<std::size_t> successors;
    // ud2 and hlt count as ends of a path like a return, so whatever is placed behind them is not
    // linked to them.
    if (operation == Operation::Return || instruction.mnemonic == "ud2" || instruction.mnemonic == "hlt")
        return successors;
    if (operation == Operation::Jump || operation == Operation::ConditionalBranch) {
        if (instruction.hasTarget) {
            const std::size_t target = indexOfAddress(function, instruction.target);
            // A jump out of the function adds no edge, since the graph holds only this function's
            // instructions. Neither does an indirect jump, whose target is unknown.
            if (target < function.code.size())
                successors.push_back(target);
        }
        if (operation == Operation::Jump)
            return successors;
    }
    // The last instruction has nothing to fall through to; without the check its edge would point
    // past the tables.
    if (index + 1 < function.code.size())
        successors.push_back(index + 1);
    return successors;
}

std::vector<std::vector<std::size_t>> successorTable(const MachineFunction& function)
{
    std::vector<std::vector<std::size_t>> table(function.code.size());
    for (std::size_t i = 0; i < function.code.size(); ++i)
        table[i] = successorsOf(function, i);
    return table;
}

// The same edges turned round. A branch to the instruction right after it yields its predecessor
// twice, which does no harm: the walks mark nodes, and meeting a set twice changes nothing.
std::vector<std::vector<std::size_t>> predecessorTable(const std::vector<std::vector<std::size_t>>& successors)
{
    std::vector<std::vector<std::size_t>> table(successors.size());
    for (std::size_t i = 0; i < successors.size(); ++i)
        for (std::size_t next : successors[i])
            table[next].push_back(i);
    return table;
}

// Every node reached from the edges of `from`, never expanding `stop` and never entering `from`.
std::vector<bool> reachedFrom(const std::vector<std::vector<std::size_t>>& edges, std::size_t from, std::size_t stop)
{
    std::vector<bool> reached(edges.size(), false);
    // The walk starts from the neighbours of from, not from itself. With edges 0->1->2->3, from 0
    // and stop 2, it marks 1 and 2: the stop is reached, but nothing behind it is.
    std::vector<std::size_t> pending = edges[from];
    while (!pending.empty()) {
        const std::size_t node = pending.back();
        pending.pop_back();
        if (node == from || reached[node])
            continue;
        reached[node] = true;
        if (node != stop)
            pending.insert(pending.end(), edges[node].begin(), edges[node].end());
    }
    return reached;
}

// dominators[n][d]: every path from the function's entry to n passes d. Unreachable code is
// dominated by nothing, so it forms no loop.
std::vector<std::vector<bool>> dominatorsOf(const std::vector<std::vector<std::size_t>>& successors,
                                            const std::vector<std::vector<std::size_t>>& predecessors)
{
    const std::size_t count = successors.size();
    std::vector<std::vector<bool>> dominators(count, std::vector<bool>(count, false));
    if (count == 0)
        return dominators;
    // count is no node's index, so this walk has no stop and covers everything the entry can
    // reach.
    std::vector<bool> reachable = reachedFrom(successors, 0, count);
    // reachedFrom leaves its own start unmarked, so the entry is marked by hand.
    reachable[0] = true;
    // Every reachable node starts with the full set, and the rounds below only take members away.
    // Starting from empty sets would lose the dominators of a loop's head, as its back edge would
    // bring an empty set into the meet.
    for (std::size_t n = 1; n < count; ++n)
        if (reachable[n])
            dominators[n].assign(count, true);
    // The entry is dominated by itself alone. The rounds start at node 1, so this holds even when
    // a jump leads back to the entry.
    dominators[0][0] = true;
    // Repeated until a whole round changes nothing, because a back edge brings in a set computed
    // later in the round. It ends, as the sets only shrink. In a diamond 0->1, 0->2, 1->3, 2->3,
    // node 3 gets {0,1} meet {0,2}, plus itself: {0,3}.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t n = 1; n < count; ++n) {
            if (!reachable[n])
                continue;
            std::vector<bool> meet(count, true);
            // An unreachable predecessor has an empty set, which would wipe out the meet, so it is
            // passed over.
            for (std::size_t p : predecessors[n])
                if (reachable[p])
                    for (std::size_t d = 0; d < count; ++d)
                        meet[d] = meet[d] && dominators[p][d];
            meet[n] = true;
            if (meet != dominators[n]) {
                dominators[n] = meet;
                changed = true;
            }
        }
    }
    return dominators;
}

}  // namespace

Disassembly parseDisassembly(const std::string& objdumpText)
{
    static const std::string formatMark = "file format ";
    Disassembly disassembly;
    std::istringstream lines(objdumpText);
    for (std::string line; std::getline(lines, line);) {
        std::uint64_t address = 0;
        std::string name;
        const std::string text = trimmed(line);
        if (text.empty())
            continue;
        // Read from the raw line, as trimming has removed the indentation that tells instructions
        // from headings. The line has a first character here, because its trimmed text is not
        // empty.
        const bool indented = line[0] == ' ' || line[0] == '\t';
        const std::size_t colon = text.find(':');
        if (!indented && text.back() == ':' && splitAddressAndName(text.substr(0, text.size() - 1), address, name)) {
            // The heading's address is dropped; isCalled takes the entry from the first
            // instruction. The instructions that follow are appended to this last function until
            // the next heading.
            disassembly.functions.push_back({name, {}});
        } else if (indented && colon != std::string::npos && isHexNumber(text.substr(0, colon))) {
            // "  1410:\tadd    $0x1,%eax"
            const std::string instruction = trimmed(text.substr(colon + 1));
            // An instruction ahead of any heading has no function to belong to and is dropped, as
            // is an address with no text behind it.
            if (!disassembly.functions.empty() && !instruction.empty())
                disassembly.functions.back().code.push_back(
                    parseInstruction(std::stoull(text.substr(0, colon), nullptr, 16), instruction));
        } else if (disassembly.fileFormat.empty() && text.find(formatMark) != std::string::npos) {
            disassembly.fileFormat = trimmed(text.substr(text.find(formatMark) + formatMark.size()));
        }
    }
    return disassembly;
}

Disassembly disassembleProgram(const std::string& path, std::string& error)
{
    RunOptions options;
    // The parser depends on these options: -w keeps an instruction on one line, --no-show-raw-insn
    // puts the mnemonic right after the colon, and -C gives the demangled names that callers
    // search for. With .text alone, the stubs in .plt are not listed as functions.
    options.arguments = {"-d", "-C", "-w", "--no-show-raw-insn", "--section=.text", path};
    const ProgramRun run = runProgram("objdump", options);
    if (run.exitStatus != 0) {
        error = "objdump -d " + path + " failed (binutils is needed; .ci/run installs it): " + describeEnding(run) +
                "\n" + run.standardError;
        return {};
    }
    Disassembly disassembly = parseDisassembly(run.standardOutput);
    // objdump can succeed and still list nothing, so this too sets error. On success error is left
    // as it was.
    if (disassembly.functions.empty())
        error = "objdump showed no function of " + path;
    return disassembly;
}

bool isX86_64(const Disassembly& disassembly)
{
    return disassembly.fileFormat == "elf64-x86-64" || disassembly.fileFormat == "pei-x86-64";
}

// The pointers lead into disassembly.functions, so the disassembly must outlive them and its list
// must not change meanwhile.
std::vector<const MachineFunction*> functionsNamed(const Disassembly& disassembly, const std::string& namePrefix)
{
    std::vector<const MachineFunction*> found;
    for (const MachineFunction& function : disassembly.functions)
        if (startsWith(function.name, namePrefix))
            found.push_back(&function);
    return found;
}

bool isCalled(const Disassembly& disassembly, const MachineFunction& function)
{
    if (function.code.empty())
        return false;
    const std::uint64_t entry = function.code.front().address;
    for (const MachineFunction& other : disassembly.functions) {
        // A function's calls to itself do not count. It is recognised by its address in memory, so
        // the argument must be an element of this disassembly, not a copy of one.
        if (&other == &function)
            continue;
        // Direct jumps count as well as calls, which covers tail calls. An address taken and
        // called through a pointer leaves no target to compare.
        for (const Instruction& instruction : other.code)
            if (instruction.hasTarget && instruction.target == entry)
                return true;
    }
    return false;
}

Operation operationOf(const Instruction& instruction)
{
    const std::string& m = instruction.mnemonic;
    const std::vector<std::string> operands = operandList(instruction.operands);
    // "xchg %ax,%ax" is the two-byte nop, and endbr64 only marks a valid place for an indirect
    // branch to land.
    if (startsWith(m, "nop") || (m == "xchg" && instruction.operands == "%ax,%ax") || m == "endbr64")
        return Operation::Nop;
    if (m == "inc" && operands.size() == 1 && isRegister(operands[0]))
        return Operation::Increment;
    if ((m == "add" || m == "sub") && operands.size() == 2 && isRegister(operands[1])) {
        const std::string& amount = operands[0];
        // Subtracting minus one adds one, and the immediate is all ones in 32 or 64 bits. "sub
        // $0x1,%eax" counts down and is no Increment.
        if ((m == "add" && amount == "$0x1") ||
            (m == "sub" && (amount == "$0xffffffff" || amount == "$0xffffffffffffffff")))
            return Operation::Increment;
    }
    // "lea 0x1(%rax),%ecx" is an addition of one into a register. A comma inside the parentheses,
    // as in 0x1(%rax,%rbx,1), means a second register is added, so that form is refused.
    if (m == "lea" && operands.size() == 2 && isRegister(operands[1]) && startsWith(operands[0], "0x1(%") &&
        operands[0].back() == ')' && operands[0].find(',') == std::string::npos)
        return Operation::Increment;
    if (startsWith(m, "cmp") || startsWith(m, "test"))
        return Operation::Compare;
    // Has to come before the test for a leading 'j', which would take jmp for a conditional
    // branch.
    if (startsWith(m, "jmp"))
        return Operation::Jump;
    if (!m.empty() && m[0] == 'j')
        return Operation::ConditionalBranch;
    // Whole names, not a prefix: "mul" as a prefix would also take in mulsd and the packed
    // multiplications.
    if (m == "imul" || m == "mul" || m == "mulx" || m == "imull" || m == "imulq" || m == "mull" || m == "mulq")
        return Operation::IntegerMultiply;
    if (m == "mulsd" || m == "vmulsd")
        return Operation::DoubleMultiply;
    if (startsWith(m, "cvt") || startsWith(m, "vcvt"))
        return Operation::Conversion;
    if (startsWith(m, "call"))
        return Operation::Call;
    if (m == "syscall" || m == "sysenter" || m == "int")
        return Operation::SystemCall;
    if (startsWith(m, "ret"))
        return Operation::Return;
    return Operation::Other;
}

bool accessesMemory(const Instruction& instruction)
{
    const Operation operation = operationOf(instruction);
    // Direct targets are excluded because a demangled name has parentheses of its own: "1410
    // <runCopyTest(TestTiming&)>" would pass for an address.
    if (operation == Operation::Nop || instruction.mnemonic == "lea" || instruction.hasTarget)
        return false;
    // push and pop use the stack, although an operand such as %rbx shows no address.
    if (startsWith(instruction.mnemonic, "push") || startsWith(instruction.mnemonic, "pop"))
        return true;
    return instruction.operands.find('(') != std::string::npos;
}

bool storesToMemory(const Instruction& instruction)
{
    if (!accessesMemory(instruction))
        return false;
    // Decided before the operands are looked at: "push %rbx" writes to the stack, yet its only
    // operand is a register.
    if (startsWith(instruction.mnemonic, "push"))
        return true;
    const Operation operation = operationOf(instruction);
    // With these, a memory operand in last place is read, not written: "cmp %eax,0x8(%rsp)"
    // changes only the flags, and "call *0x8(%rax)" fetches a pointer.
    if (operation == Operation::Compare || operation == Operation::Jump || operation == Operation::ConditionalBranch ||
        operation == Operation::Call || startsWith(instruction.mnemonic, "pop") ||
        startsWith(instruction.mnemonic, "bt") || startsWith(instruction.mnemonic, "ucomi") ||
        startsWith(instruction.mnemonic, "comi") || startsWith(instruction.mnemonic, "vucomi") ||
        startsWith(instruction.mnemonic, "vcomi"))
        return false;
    const std::vector<std::string> operands = operandList(instruction.operands);
    // The last operand is the destination: "mov %eax,0x8(%rsp)" stores, "mov 0x8(%rsp),%eax" does
    // not. A single operand is also the last, so "incl 0x8(%rsp)" counts as a store.
    return !operands.empty() && operands.back().find('(') != std::string::npos;
}

std::string calleeName(const Instruction& instruction)
{
    if (!instruction.hasTarget)
        return "";
    std::string name = instruction.targetName;
    // The cuts follow one another, so "f(int)+0x40" loses "+0x40" and then "(int)". A name that
    // begins with one of these characters is not cut there, which would leave it empty.
    for (char cut : {'@', '+', '('}) {
        const std::size_t at = name.find(cut);
        if (at != std::string::npos && at > 0)
            name = name.substr(0, at);
    }
    return name;
}

bool leavesFunction(const MachineFunction& function, const Instruction& instruction)
{
    const Operation operation = operationOf(instruction);
    if (operation == Operation::Call)
        return true;
    if (operation != Operation::Jump && operation != Operation::ConditionalBranch)
        return false;
    if (!instruction.hasTarget)
        return true;  // an indirect jump: a tail call through a pointer, or a table the guard cannot follow
    // The size is indexOfAddress's answer for an address that is none of this function's
    // instructions.
    return indexOfAddress(function, instruction.target) == function.code.size();
}

bool Loop::contains(std::size_t index) const
{
    // Needs body in ascending order; loopsOf fills it from a std::set, and a Loop built elsewhere
    // must keep to that.
    return std::binary_search(body.begin(), body.end(), index);
}

std::vector<Loop> loopsOf(const MachineFunction& function)
{
    const auto successors = successorTable(function);
    const auto predecessors = predecessorTable(successors);
    const std::vector<std::vector<bool>> dominators = dominatorsOf(successors, predecessors);
    // Keyed by head, so several back edges to one head, as a loop with a continue may have, add to
    // one body and give one Loop.
    std::map<std::size_t, std::set<std::size_t>> bodies;
    for (std::size_t latch = 0; latch < successors.size(); ++latch)
        for (std::size_t head : successors[latch]) {
            // A back edge goes to an instruction that every path to its source passes: a jump
            // backwards that only rejoins the main path (a block placed out of line) is none.
            if (!dominators[latch][head])
                continue;
            // The natural loop of the back edge latch -> head: the head, and everything that
            // reaches the latch without passing through the head.
            std::set<std::size_t>& body = bodies[head];
            // Putting the head in first is what ends the walk: reached again, it is no new member,
            // so its predecessors outside the loop are never queued. For 0->1->2->3 with 3->1, the
            // walk takes 3, then 2, meets 1 and stops with {1,2,3}.
            body.insert(head);
            std::vector<std::size_t> pending{latch};
            while (!pending.empty()) {
                const std::size_t node = pending.back();
                pending.pop_back();
                if (!dominators[node][head] || !body.insert(node).second)
                    continue;  // unreachable padding falls into the head too, but never runs
                pending.insert(pending.end(), predecessors[node].begin(), predecessors[node].end());
            }
        }
    std::vector<Loop> loops;
    for (const auto& [head, body] : bodies)
        loops.push_back({head, std::vector<std::size_t>(body.begin(), body.end())});
    // A nested loop's body is a proper part of the outer one, so sorting by size puts it first.
    // Loops of equal size stay in the order of their heads, as the map gave them.
    std::stable_sort(loops.begin(), loops.end(),
                     [](const Loop& a, const Loop& b) { return a.body.size() < b.body.size(); });
    return loops;
}

std::vector<std::size_t> instructionsBetween(const MachineFunction& function, std::size_t from, std::size_t to)
{
    const auto successors = successorTable(function);
    const auto predecessors = predecessorTable(successors);
    // What lies between is what the start leads to and what also leads to the end. Each walk halts
    // at the other's start, so code before from or after to stays out unless a path between the
    // two runs through it.
    const std::vector<bool> forward = reachedFrom(successors, from, to);
    const std::vector<bool> backward = reachedFrom(predecessors, to, from);
    std::vector<std::size_t> between;
    if (!forward[to])
        return between;
    // A branch that never comes back to the end, such as one to a failing exit, is reached forward
    // but not backward, and is left out.
    for (std::size_t i = 0; i < function.code.size(); ++i)
        if (i != from && i != to && forward[i] && backward[i])
            between.push_back(i);
    return between;
}

std::string hexAddress(std::uint64_t address)
{
    std::ostringstream text;
    text << "0x" << std::hex << address;
    return text.str();
}

std::string listing(const MachineFunction& function, const std::vector<std::size_t>& indices)
{
    std::string text;
    for (std::size_t index : indices) {
        const Instruction& instruction = function.code[index];
        text += "    " + hexAddress(instruction.address) + ": " + instruction.text + "\n";
    }
    return text;
}

bool isClockReading(const Instruction& instruction)
{
    static const std::set<std::string> clocks = {"millisecondsSinceStart", "msClock",     "clock_gettime",
                                                 "__clock_gettime",        "gettimeofday", "time",
                                                 "clock",                  "QueryPerformanceCounter",
                                                 "GetTickCount",           "GetTickCount64", "timeGetTime"};
    // Only calls count, not a jump to a clock. calleeName has removed the suffix, so
    // "clock_gettime@plt" matches; an indirect call has an empty name and never does.
    return operationOf(instruction) == Operation::Call && clocks.count(calleeName(instruction)) != 0;
}

// error is written only on failure, so the caller passes it in empty and checks it before using
// the span.
TimedSpan timedSpanOf(const MachineFunction& function, std::string& error)
{
    TimedSpan span;
    std::vector<std::size_t> readings;
    for (std::size_t i = 0; i < function.code.size(); ++i)
        if (isClockReading(function.code[i]))
            readings.push_back(i);
    // Computed ahead of the count check because that message also says which loop a reading lies
    // in.
    const std::vector<Loop> loops = loopsOf(function);
    if (readings.size() != 2) {
        error = std::to_string(readings.size()) + " clock readings where a timed span has 2 (start and end)";
        for (std::size_t reading : readings) {
            error += "\n    " + hexAddress(function.code[reading].address) + ": " + function.code[reading].text;
            for (const Loop& loop : loops)
                if (loop.contains(reading)) {
                    error += "   <- inside the loop at " + hexAddress(function.code[loop.head].address);
                    // The loops come smallest first, so the first match is the innermost one, and
                    // naming it is enough.
                    break;
                }
        }
        return span;
    }
    // A reading inside a loop can run many times, so it marks no single start or end.
    for (std::size_t reading : readings)
        for (const Loop& loop : loops)
            if (loop.contains(reading)) {
                error = "a clock reading inside the loop at " + hexAddress(function.code[loop.head].address) + ":\n" +
                        listing(function, loop.body);
                return span;
            }
    span.startReading = readings[0];
    span.endReading = readings[1];
    span.instructions = instructionsBetween(function, span.startReading, span.endReading);
    // The readings were collected in address order, but blocks need not be laid out in the order
    // they run. If nothing leads from the lower address to the higher, the roles are swapped and
    // tried once more.
    if (span.instructions.empty()) {
        std::swap(span.startReading, span.endReading);
        span.instructions = instructionsBetween(function, span.startReading, span.endReading);
    }
    if (span.instructions.empty()) {
        error = "neither clock reading leads to the other";
        return span;
    }
    // The search works because instructionsBetween returns ascending indices. A loop with its head
    // before the start or after the end is left out, and the rest keep their order, smallest
    // first.
    for (const Loop& loop : loops)
        if (std::binary_search(span.instructions.begin(), span.instructions.end(), loop.head))
            span.loops.push_back(loop);
    return span;
}
