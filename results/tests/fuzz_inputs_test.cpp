// The fuzz targets' seeds and every input the fuzzers ever found, replayed in every build (not
// only the Clang one that fuzzes): the seeds are real blocks and documents and must read without
// damage; a regression input must simply be survived.
#include <gtest/gtest.h>

#include <filesystem>

#include "results/report/document_reader.h"
#include "results/tests/parse_collect.h"
#include "testing/test_directory.h"

namespace {

namespace fs = std::filesystem;

const fs::path fuzzDirectory = BENCHLOG_FUZZ_DIRECTORY;

DocumentOutcome readDocumentText(const std::string& text, std::vector<std::string>& damage)
{
    return readDocument(text, nullptr, [](const Report&) {},
                        [&](long long index, const std::string& what) { damage.push_back(std::to_string(index) + ": " + what); });
}

TEST(FuzzInputs, TextSeedsReadCleanlyAndRegressionsAreSurvived)
{
    int seeds = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzzDirectory / "corpus" / "text")) {
        const ParsedText parsed = parsedText(readWholeFile(entry.path().string()));
        EXPECT_FALSE(parsed.runs.empty()) << entry.path();
        EXPECT_TRUE(parsed.damage.empty()) << entry.path() << ": " << parsed.damage.front();
        ++seeds;
    }
    EXPECT_GE(seeds, 4);
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzzDirectory / "regressions" / "text"))
        parsedText(readWholeFile(entry.path().string()));
}

TEST(FuzzInputs, DocumentSeedsReadCleanlyAndRegressionsAreSurvived)
{
    int seeds = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzzDirectory / "corpus" / "document")) {
        std::vector<std::string> damage;
        const DocumentOutcome outcome = readDocumentText(readWholeFile(entry.path().string()), damage);
        EXPECT_TRUE(outcome.isDocument) << entry.path() << ": " << outcome.problem;
        EXPECT_GT(outcome.runs, outcome.failed) << entry.path();
        EXPECT_TRUE(damage.empty()) << entry.path() << ": " << damage.front();
        ++seeds;
    }
    EXPECT_GE(seeds, 2);
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzzDirectory / "regressions" / "document")) {
        std::vector<std::string> damage;
        readDocumentText(readWholeFile(entry.path().string()), damage);
    }
}

}  // namespace
