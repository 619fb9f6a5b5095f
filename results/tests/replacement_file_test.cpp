// Output files replaced whole or not at all: an existing file keeps its content until the new
// one is complete, a failure leaves no temporary file, and what is not a regular file is written
// in place.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/replacement_file.h"
#include "testing/test_directory.h"

namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path)
{
    return readWholeFile(path.string());
}

void writeFile(const fs::path& path, const std::string& text)
{
    writeWholeFile(path.string(), text);
}

std::size_t entriesIn(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ReplacementFile, ExistingContentStaysUntilTheNewIsComplete)
{
    TestDirectory folder;
    const fs::path target = fs::path(folder.path) / "chart.svg";
    writeFile(target, "old");
    chmod(target.c_str(), 0640);

    ReplacementFile file;
    ASSERT_TRUE(openReplacement(file, target.string()));
    std::fputs("new content", file.stream);
    EXPECT_EQ(contentOf(target), "old");
    ASSERT_TRUE(commitReplacement(file));
    EXPECT_EQ(contentOf(target), "new content");
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << "the replaced file keeps its mode";
    EXPECT_EQ(entriesIn(fs::path(folder.path)), 1u);
}

TEST(ReplacementFile, AnAbandonedFileLeavesTheOldOneAndNoTemporary)
{
    TestDirectory folder;
    const fs::path target = fs::path(folder.path) / "runs.json";
    writeFile(target, "measured runs");
    ReplacementFile file;
    ASSERT_TRUE(openReplacement(file, target.string()));
    std::fputs("half", file.stream);
    abandonReplacement(file);
    EXPECT_EQ(contentOf(target), "measured runs");
    EXPECT_EQ(entriesIn(fs::path(folder.path)), 1u);
}

struct UnwritableCase {
    const char* name;
    std::string path;
    bool opens;  // some failures show only when the content is written out
};

TEST(ReplacementFile, UnwritablePlacesFailWithAReason)
{
    TestDirectory folder;
    const UnwritableCase cases[] = {
        {"a missing folder", (fs::path(folder.path) / "no/such/file").string(), false},
        {"a folder", fs::path(folder.path).string(), false},
        {"a full device, written in place", "/dev/full", true},
    };
    for (const UnwritableCase& row : cases) {
        ReplacementFile file;
        errno = 0;
        const bool opened = openReplacement(file, row.path);
        EXPECT_EQ(opened, row.opens) << row.name;
        if (opened) {
            std::fputs("text", file.stream);
            errno = 0;
            EXPECT_FALSE(commitReplacement(file)) << row.name;
        }
        EXPECT_NE(errno, 0) << row.name;
    }
    EXPECT_EQ(entriesIn(fs::path(folder.path)), 0u);
}

TEST(ReplacementFile, SameFileThroughAnyName)
{
    TestDirectory folder;
    const fs::path file = fs::path(folder.path) / "x.log";
    writeFile(file, "block");
    fs::create_symlink(file, fs::path(folder.path) / "link.log");
    fs::create_hard_link(file, fs::path(folder.path) / "hard.log");
    writeFile(fs::path(folder.path) / "other.log", "block");
    EXPECT_TRUE(sameExistingFile(file.string(), (fs::path(folder.path) / "link.log").string()));
    EXPECT_TRUE(sameExistingFile(file.string(), (fs::path(folder.path) / "hard.log").string()));
    EXPECT_TRUE(sameExistingFile(file.string(), (fs::path(folder.path) / "." / "x.log").string()));
    EXPECT_FALSE(sameExistingFile(file.string(), (fs::path(folder.path) / "other.log").string()));
    EXPECT_FALSE(sameExistingFile(file.string(), (fs::path(folder.path) / "missing.log").string()));
}

}  // namespace
