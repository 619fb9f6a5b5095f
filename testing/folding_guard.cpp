// Disassembly is the slow part of a guard (objdump over a whole program), so each build is read
// once per test program and kept for all of its tests.
#include "testing/folding_guard.h"

#include <map>
#include <memory>

#include "folding_guard_exemption.h"

namespace {

// Hands each test the timed functions of its build, paired with the spans between their clock
// readings. SetUp has to set `disassembly` before timedFunctions is used; the pointer stays valid
// because it leads into the static map of readProgram. Problems met while collecting become test
// failures, and the copies that could be read are still returned.
struct ReadProgram {
    Disassembly disassembly;
    std::string error;
};

const ReadProgram& readProgram(const ProgramBuild& build)
{
    static std::map<std::string, std::unique_ptr<ReadProgram>> programs;
    // The key is the build name alone, so two builds in one test program must not share a name. A
    // failed disassembly is kept like a good one: later tests of that build report the same error
    // without another attempt.
    std::unique_ptr<ReadProgram>& entry = programs[build.buildName];
    if (!entry) {
        entry = std::make_unique<ReadProgram>();
        entry->disassembly = disassembleProgram(programPath(build), entry->error);
    }
    return *entry;
}

}  // namespace

std::string foldingGuardExemption()
{
    return foldingGuardExemptionText;
}

void FoldingGuard::SetUp()
{
    // Asked first, so an exempt configuration does not pay for a disassembly.
    const std::string exemption = foldingGuardExemption();
    if (!exemption.empty())
        GTEST_SKIP() << "not checked in this configuration: " << exemption;
    const ReadProgram& program = readProgram(GetParam());
    ASSERT_EQ(program.error, "");
    if (!isX86_64(program.disassembly))
        GTEST_SKIP() << GetParam().buildName << " is " << program.disassembly.fileFormat
                     << " machine code; the guard's rules know x86-64 only, so this processor family is not checked";
    disassembly = &program.disassembly;
}

std::vector<TimedFunction> FoldingGuard::timedFunctions(const std::string& name)
{
    std::vector<TimedFunction> found;
    const std::vector<const MachineFunction*> copies = functionsNamed(*disassembly, name);
    if (copies.empty()) {
        ADD_FAILURE() << GetParam().buildName << ": no function " << name
                      << "...: the timed code has lost its own symbol (inlined, or renamed)";
        return found;
    }
    bool called = false;
    for (const MachineFunction* copy : copies) {
        // One called copy is enough for the whole set. This comes before the span is read, so a
        // copy with an unusable span still counts as called.
        called = called || isCalled(*disassembly, *copy);
        TimedFunction timed{copy, {}};
        std::string error;
        timed.span = timedSpanOf(*copy, error);
        if (!error.empty()) {
            ADD_FAILURE() << where(timed) << ": " << error;
            continue;
        }
        found.push_back(timed);
    }
    if (!called)
        ADD_FAILURE() << GetParam().buildName << ": nothing calls " << copies.front()->name
                      << ": the timed code was inlined where it runs, and the copy checked here is not what is timed";
    return found;
}

std::string FoldingGuard::where(const TimedFunction& timed) const
{
    return std::string(GetParam().buildName) + ", " + timed.function->name;
}

std::vector<std::size_t> callsAmong(const MachineFunction& function, const std::vector<std::size_t>& indices)
{
    std::vector<std::size_t> calls;
    for (std::size_t index : indices)
        if (leavesFunction(function, function.code[index]))
            calls.push_back(index);
    return calls;
}
