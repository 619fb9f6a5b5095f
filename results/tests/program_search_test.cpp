// Where benchlog finds the programs: beside its own executable first, then on PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/program_search.h"
#include "testing/program_builds.h"
#include "testing/test_directory.h"

namespace {

// Checks findProgram by placing files in temporary folders and pointing PATH at them. Since PATH
// belongs to the whole process, each test holds a SavedPath, whose destructor sets the saved value
// again when the test ends, even if an expectation failed.
struct SavedPath {
    // A copy, as the pointer from getenv may not outlive the setenv calls of the test.
    std::string value = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ~SavedPath() { setenv("PATH", value.c_str(), 1); }
};

TEST(FindProgram, TakesTheProgramBesideItselfFirst)
{
    // The test programs are built into the same folder as orvane.
    EXPECT_EQ(ownExecutableDirectory(), std::filesystem::canonical(programDirectory).string());
    SavedPath saved;
    TestDirectory elsewhere;
    writeWholeFile(elsewhere.path + "/orvane", "#!/bin/sh\n");
    std::filesystem::permissions(elsewhere.path + "/orvane", std::filesystem::perms::owner_all);
    // PATH now offers an executable of the same name, so only the order of the search decides the
    // result.
    setenv("PATH", elsewhere.path.c_str(), 1);
    EXPECT_EQ(findProgram("orvane"), ownExecutableDirectory() + "/orvane");
}

TEST(FindProgram, ThenSearchesPathInOrderForAnExecutableFile)
{
    SavedPath saved;
    TestDirectory first;
    TestDirectory second;
    // The first folder's file has the right name but no execute permission, so the search must go
    // on to the second.
    writeWholeFile(first.path + "/orvane-zz", "not executable\n");
    writeWholeFile(second.path + "/orvane-zz", "#!/bin/sh\n");
    std::filesystem::permissions(second.path + "/orvane-zz", std::filesystem::perms::owner_all);
    setenv("PATH", (first.path + ":" + second.path).c_str(), 1);
    EXPECT_EQ(findProgram("orvane-zz"), second.path + "/orvane-zz");
    EXPECT_EQ(findProgram("veskar-zz"), "");
    unsetenv("PATH");
    EXPECT_EQ(findProgram("orvane-zz"), "");
}

}  // namespace
