// The clock magnifier against the raw clock it leaves true: a whole or a fractional factor runs
// CLOCK_MONOTONIC that much faster (1.1 makes a real +10 %), and a setting it cannot read exactly
// stops the program with a message instead of running it at another pace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testing/program_runner.h"

namespace {

ProgramRun paceUnder(const char* factor)
{
    RunOptions options;
    options.environment = {{"LD_PRELOAD", CLOCK_MAGNIFIER_PATH}};
    if (factor != nullptr)
        options.environment.push_back({"CLOCK_MAGNIFIER_FACTOR", factor});
    return runProgram(CLOCK_PACE_PATH, options);
}

TEST(ClockMagnifier, RunsTheClockFasterByAWholeOrAFractionalFactor)
{
    struct PaceCase {
        const char* factor;
        double pace;
    };
    const PaceCase cases[] = {{nullptr, 1.0}, {"1", 1.0}, {"1.1", 1.1}, {"2", 2.0}, {"2.5", 2.5}, {"100", 100.0}};
    for (const PaceCase& row : cases) {
        const ProgramRun ran = paceUnder(row.factor);
        ASSERT_EQ(ran.exitStatus, 0) << (row.factor ? row.factor : "unset") << ran.standardError;
        // The two clocks are read a few microseconds apart over 200 ms: well within 1 %.
        EXPECT_NEAR(std::strtod(ran.standardOutput.c_str(), nullptr), row.pace, row.pace * 0.01)
            << (row.factor ? row.factor : "unset");
    }
}

TEST(ClockMagnifier, RefusesAFactorItCannotRead)
{
    for (const char* factor : {"x", "1.5e", "1,1", "0.5", "-2", "", "nan", "inf", "2000000", "1.1 "}) {
        const ProgramRun ran = paceUnder(factor);
        EXPECT_EQ(ran.exitStatus, 125) << "'" << factor << "'";
        EXPECT_EQ(ran.standardOutput, "") << "'" << factor << "'";
        EXPECT_NE(ran.standardError.find("CLOCK_MAGNIFIER_FACTOR must be a number from 1 to"), std::string::npos)
            << "'" << factor << "': " << ran.standardError;
    }
}

}  // namespace
