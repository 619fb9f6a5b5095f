// The fuzz target's seeds and every input the fuzzer ever found, replayed in every build (not
// only the Clang one that fuzzes): the seeds are real blocks and must read without damage; a
// regression input must simply be survived.
#include <gtest/gtest.h>

#include <filesystem>

#include "results/tests/parse_collect.h"
#include "testing/test_directory.h"

namespace {

namespace fs = std::filesystem;

TEST(FuzzInputs, SeedsReadCleanlyAndRegressionsAreSurvived)
{
    const fs::path fuzzDirectory = BENCHLOG_FUZZ_DIRECTORY;
    int seeds = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzzDirectory / "corpus")) {
        const std::string text = readWholeFile(entry.path().string());
        if (text.front() == '{')
            continue;  // the JSON seed; its reader is tested on its own
        const ParsedText parsed = parsedText(text);
        EXPECT_FALSE(parsed.runs.empty()) << entry.path();
        EXPECT_TRUE(parsed.damage.empty()) << entry.path() << ": " << parsed.damage.front();
        ++seeds;
    }
    EXPECT_GE(seeds, 4);
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzzDirectory / "regressions"))
        parsedText(readWholeFile(entry.path().string()));
}

}  // namespace
