// What the folding guards of orvane and veskar share: every build's machine code, read once per
// test program; the reasons a configuration or a processor family is not checked; and the timed
// functions of a build, each copy with the span between its two clock readings.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/machine_code.h"
#include "testing/program_builds.h"

// Why this build configuration is not checked, or empty when it is: set by the build for
// configurations whose loops are not the optimised loops the release builds time.
std::string foldingGuardExemption();

struct TimedFunction {
    const MachineFunction* function = nullptr;
    TimedSpan span;
};

// A test over every build of a program: skips an exempt configuration or a processor family the
// checks do not know, with the reason, and fails when the build cannot be disassembled.
class FoldingGuard : public ::testing::TestWithParam<ProgramBuild> {
protected:
    void SetUp() override;

    // Every copy of the timed function whose name starts with `name`, each with its span. A
    // missing function, one that nothing calls (inlined where it runs, so this copy proves
    // nothing) and a span that is no pair of clock readings are failures of the test.
    std::vector<TimedFunction> timedFunctions(const std::string& name);

    // "veskar-v3, runMultiplyTest(TestTiming&)": where a failure was found.
    std::string where(const TimedFunction& timed) const;

    const Disassembly* disassembly = nullptr;
};

// The calls (and tail calls) among the instructions, as indices.
std::vector<std::size_t> callsAmong(const MachineFunction& function, const std::vector<std::size_t>& indices);
