// Output files replaced whole or not at all: an existing file keeps its content until the new
// one is complete, a failure leaves no temporary file, what is not a regular file is written in
// place, a link is written through, and a new file is made only where nothing has its name.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/replacement_file.h"
#include "testing/test_directory.h"

namespace {

namespace fs = std::filesystem;

// The tests plant files in a temporary folder, open a ReplacementFile on a path, write through its
// stream and end it with commitReplacement, abandonReplacement or writeReplacement, then read the
// path again. The ReplacementFile carries the state from the open to the end, and after a commit
// or an abandon the same object can be opened anew. Where the reason of a failure is checked,
// errno is set to 0 first, since a successful call need not reset it and an old value would pass
// for a new one. The last test opens nothing and compares names of files.
std::string contentOf(const fs::path& path)
{
    return readWholeFile(path.string());
}

void writeFile(const fs::path& path, const std::string& text)
{
    writeWholeFile(path.string(), text);
}

// directory_iterator leaves out "." and "..", so a folder with just the target counts 1, and a
// temporary file left beside it would make 2.
std::size_t entriesIn(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ReplacementFile, ExistingContentStaysUntilTheNewIsComplete)
{
    TestDirectory folder;
    const fs::path target = fs::path(folder.path) / "chart.svg";
    writeFile(target, "old");
    // 0640 differs both from the 0600 that mkstemp gives and from the 0644 that a umask of 022
    // leaves of 0666, so a mode taken from a fresh file would show below.
    chmod(target.c_str(), 0640);

    ReplacementFile file;
    ASSERT_TRUE(openReplacement(file, target.string()));
    std::fputs("new content", file.stream);
    // Read while the stream is still open: a target opened with "w" would already be empty here.
    EXPECT_EQ(contentOf(target), "old");
    ASSERT_TRUE(commitReplacement(file));
    EXPECT_EQ(contentOf(target), "new content");
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    // The mask drops the file type bits: a regular file's 0100640 becomes 0640.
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

// A whole content written and committed in one call; a full device fails with its reason,
// whether the stream gives up inside the write (more than its buffer) or only at the flush.
TEST(ReplacementFile, AWholeContentIsWrittenOrTheReasonGiven)
{
    TestDirectory folder;
    const fs::path target = fs::path(folder.path) / "chart.svg";
    writeFile(target, "old");
    ReplacementFile file;
    ASSERT_TRUE(openReplacement(file, target.string()));
    ASSERT_TRUE(writeReplacement(file, "new content"));
    EXPECT_EQ(contentOf(target), "new content");
    EXPECT_EQ(entriesIn(fs::path(folder.path)), 1u);

    struct FullCase {
        const char* row;
        std::size_t bytes;
    };
    const FullCase cases[] = {{"within the stream's buffer", 10}, {"beyond it", 1 << 20}};
    for (const FullCase& row : cases) {
        ReplacementFile full;
        // /dev/full can be opened and fails each write with ENOSPC. It is a device, so it is
        // written in place and the open succeeds.
        ASSERT_TRUE(openReplacement(full, "/dev/full")) << row.row;
        errno = 0;
        EXPECT_FALSE(writeReplacement(full, std::string(row.bytes, 'x'))) << row.row;
        // The reason has to outlast the closing of the stream, which happens before the call
        // returns.
        EXPECT_EQ(errno, ENOSPC) << row.row;
        // A failed write has already ended the file, so neither a commit nor an abandon follows.
        EXPECT_EQ(full.stream, nullptr) << row.row << ": the stream is closed";
    }
}

// A path that cannot be written, and whether that shows at the open or later at the commit.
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
        // After a failed open there is no stream to write to, and errno keeps the open's reason
        // for the check below the branch.
        if (opened) {
            std::fputs("text", file.stream);
            errno = 0;
            EXPECT_FALSE(commitReplacement(file)) << row.name;
        }
        // Holds the open's reason in the first two rows and the commit's in the last, because
        // errno was set to 0 again before the commit.
        EXPECT_NE(errno, 0) << row.name;
    }
    EXPECT_EQ(entriesIn(fs::path(folder.path)), 0u);
}

TEST(ReplacementFile, ALinkIsWrittenThroughAndStaysALink)
{
    TestDirectory folder;
    const fs::path target = fs::path(folder.path) / "real.json";
    const fs::path link = fs::path(folder.path) / "link.json";
    const fs::path chain = fs::path(folder.path) / "chain.json";
    writeFile(target, "old");
    // The relative target counts from the link's own folder, not from the working directory.
    // Opening chain.json takes two steps: to link.json, then to real.json beside it.
    fs::create_symlink("real.json", link);
    fs::create_symlink(link, chain);
    ReplacementFile file;
    ASSERT_TRUE(openReplacement(file, chain.string()));
    std::fputs("new", file.stream);
    ASSERT_TRUE(commitReplacement(file));
    EXPECT_EQ(contentOf(target), "new");
    // Renaming a new file onto either link's name would have put a regular file in its place.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_symlink(chain));

    const fs::path loop = fs::path(folder.path) / "loop.json";
    // A link to itself has no end to follow, so the open must give up with ELOOP and leave the
    // link as it was.
    fs::create_symlink("loop.json", loop);
    errno = 0;
    EXPECT_FALSE(openReplacement(file, loop.string()));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_TRUE(fs::is_symlink(loop));
}

TEST(ReplacementFile, ANewFileIsNeverOpenedThroughANameThatExists)
{
    TestDirectory folder;
    const fs::path plain = fs::path(folder.path) / "plain.json";
    const fs::path link = fs::path(folder.path) / "link.json";
    const fs::path fifo = fs::path(folder.path) / "fifo.json";
    writeFile(plain, "someone's");
    // /dev/null would accept the text, so an open that followed the link would succeed instead of
    // failing with EEXIST.
    fs::create_symlink("/dev/null", link);
    // A plain open of a FIFO for writing waits until a reader comes, so the name has to be refused
    // before such an open, or the test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& taken : {plain, link, fifo}) {
        ReplacementFile file;
        errno = 0;
        EXPECT_FALSE(openNewFile(file, taken.string())) << taken;
        EXPECT_EQ(errno, EEXIST) << taken;
    }
    EXPECT_EQ(contentOf(plain), "someone's");

    // One that is made and then given up is removed; one committed stays.
    const fs::path made = fs::path(folder.path) / "made.json";
    ReplacementFile file;
    ASSERT_TRUE(openNewFile(file, made.string()));
    std::fputs("half", file.stream);
    abandonReplacement(file);
    EXPECT_FALSE(fs::exists(made));
    // Succeeds because the abandon freed the name; with the file still there it would fail with
    // EEXIST.
    ASSERT_TRUE(openNewFile(file, made.string()));
    std::fputs("whole", file.stream);
    ASSERT_TRUE(commitReplacement(file));
    EXPECT_EQ(contentOf(made), "whole");
}

TEST(ReplacementFile, SameFileThroughAnyName)
{
    TestDirectory folder;
    const fs::path file = fs::path(folder.path) / "x.log";
    writeFile(file, "block");
    fs::create_symlink(file, fs::path(folder.path) / "link.log");
    // A hard link is a second name of the same inode, so resolving paths alone would not find the
    // two equal.
    fs::create_hard_link(file, fs::path(folder.path) / "hard.log");
    // The same content as x.log, so a comparison of contents would wrongly call them one file.
    writeFile(fs::path(folder.path) / "other.log", "block");
    EXPECT_TRUE(sameExistingFile(file.string(), (fs::path(folder.path) / "link.log").string()));
    EXPECT_TRUE(sameExistingFile(file.string(), (fs::path(folder.path) / "hard.log").string()));
    EXPECT_TRUE(sameExistingFile(file.string(), (fs::path(folder.path) / "." / "x.log").string()));
    EXPECT_FALSE(sameExistingFile(file.string(), (fs::path(folder.path) / "other.log").string()));
    EXPECT_FALSE(sameExistingFile(file.string(), (fs::path(folder.path) / "missing.log").string()));
}

}  // namespace
