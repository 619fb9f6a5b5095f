// Which builds of a program exist, where they are, and whether this processor can run them.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_builds_generated.h"

std::vector<ProgramBuild> buildsOf(const std::string& program);
std::string programPath(const ProgramBuild& build);

// The processor features the build needs that this machine lacks, blank-separated; empty when
// the build can run here.
std::string missingCpuFeatures(const ProgramBuild& build);

// Test names for builds run as parameters: "orvane-v2" becomes "orvane_v2".
std::string testNameOf(const ::testing::TestParamInfo<ProgramBuild>& info);

// Lets GoogleTest show a build parameter by its name instead of its bytes.
void PrintTo(const ProgramBuild& build, std::ostream* out);

// Skips the current test, naming what is missing, when this processor cannot run the build.
#define SKIP_UNLESS_RUNNABLE(build)                                                      \
    do {                                                                                 \
        const std::string missingFeatures = missingCpuFeatures(build);                   \
        if (!missingFeatures.empty())                                                    \
            GTEST_SKIP() << (build).buildName << ": this processor lacks " << missingFeatures; \
    } while (0)
