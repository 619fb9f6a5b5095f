// Reading files through the chunked line reader: blocks that straddle its chunks, lines longer
// than it keeps, a last line without its line end.
#include <gtest/gtest.h>

#include <cstdio>

#include "results/report/input_files.h"
#include "results/tests/report_samples.h"
#include "testing/test_directory.h"

namespace {

// Writes small log files, reads them back through readInput and checks which runs and which
// diagnostics come out. readFile gathers the outcome, the runs and the diagnostic text in one
// FileRead, so each table row can be checked against all three. The rows share one path, each
// overwriting the file of the row before.
struct FileRead {
    InputOutcome outcome;
    std::vector<Report> runs;
    std::string diagnostics;
};

// The diagnostics go to an anonymous temporary file, since readInput wants a stdio stream; its
// text is then copied into the result.
FileRead readFile(const std::string& path)
{
    FileRead read;
    std::FILE* diagnostics = std::tmpfile();
    read.outcome = readInput(path, [&](const Report& run) { read.runs.push_back(run); }, diagnostics);
    // The stream was just written, so it must be repositioned before it can be read.
    std::rewind(diagnostics);
    for (int c = std::fgetc(diagnostics); c != EOF; c = std::fgetc(diagnostics))
        read.diagnostics += static_cast<char>(c);
    std::fclose(diagnostics);
    return read;
}

TEST(InputReader, BlocksAcrossChunksAndOverlongLines)
{
    TestDirectory directory;
    const std::string block = sampleLogBlock();
    const std::string overlong(3 * maxLineLength, 'x');
    struct FileCase {
        const char* row;
        std::string text;
        std::size_t runs;
        std::string diagnostics;
    };
    std::string manyBlocks;
    while (manyBlocks.size() < 3 * 1024 * 1024)
        manyBlocks += block;
    // Exact, because the text is whole copies of block. The CR LF row uses the same count, as its
    // line ends change the size but not the number of blocks.
    const std::size_t manyCount = manyBlocks.size() / block.size();
    // Everything before the 'Random Writes' row, so the overlong line stands where that row is
    // due: the cut block is lost and the whole one after it is the single run expected.
    const std::string cutAt = block.substr(0, block.find("Random Writes"));
    const FileCase cases[] = {
        {"3 MiB of blocks, some across the 1 MiB chunks", manyBlocks, manyCount, ""},
        {"the same in CR LF", withCrLf(manyBlocks), manyCount, ""},
        {"an overlong line between blocks", block + overlong + "\n" + block, 2, ""},
        {"an overlong line inside a block", cutAt + overlong + "\n" + block, 1,
         "in.log:12: the block of line 2 is cut short: 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' is not the "
         "'Random Writes:' row\n"},
        {"an overlong last line", block + overlong, 1, ""},
        {"no line end after the last line", block.substr(0, block.size() - 1), 1, ""},
    };
    for (const FileCase& row : cases) {
        const std::string path = directory.path + "/in.log";
        writeWholeFile(path, row.text);
        const FileRead read = readFile(path);
        EXPECT_TRUE(read.outcome.readable) << row.row;
        EXPECT_EQ(read.runs.size(), row.runs) << row.row;
        std::string diagnostics = read.diagnostics;
        const std::size_t pathAt = diagnostics.find(directory.path + "/");
        // The temporary folder differs from run to run; dropping it and its slash leaves
        // "in.log:12: ..." to compare.
        if (pathAt != std::string::npos)
            diagnostics.erase(pathAt, directory.path.size() + 1);
        EXPECT_EQ(diagnostics, row.diagnostics) << row.row;
        if (!read.runs.empty()) {
            // The first and last blocks are the same text, so a differing last figure would mean
            // that characters were lost or shifted on the way.
            EXPECT_EQ(read.runs.back().figures.back().printed, read.runs.front().figures.back().printed) << row.row;
        }
    }
}

}  // namespace
