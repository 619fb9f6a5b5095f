// The results block is checked line by line: fixed labels and layout exactly, each figure by its
// shape (two decimals in an 8-character field, a whole number or "n/a" for the rates).
#include "disk/tests/orvane_expectations.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

std::vector<std::string> passMessages()
{
    // Only the first message starts with a newline, so on the console a blank line sets off each
    // record-size step.
    return {"\nSequential write test...\n", "Sequential read test...\n", "Random write test...\n",
            "Random read test...\n"};
}

std::string progressText()
{
    std::string text = startingText;
    // One round for each record size in the results table, 512 to 16384: 6 x 4 = 24 messages.
    for (int step = 0; step < 6; ++step)
        for (const std::string& message : passMessages())
            text += message;
    return text;
}

namespace {

// A newline ends a line rather than separating two, so "a\n\nb\n" gives "a", "", "b" with no empty
// line after it.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Text after the last newline still counts as a line; empty text gives none.
    if (start != text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// A row label of 19 characters, then six 8-character fields two spaces apart.
bool isRow(const std::string& line, const std::string& label, const std::regex& field)
{
    // 19 + 6 x 8 + 5 x 2 = 77. The compare takes 19 characters against the whole label, so a label
    // of any other length never matches.
    if (line.size() != 77 || line.compare(0, 19, label) != 0)
        return false;
    for (int k = 0; k < 6; ++k) {
        // Fields start at 19, 29, 39, 49, 59 and 69; the last one ends at 77, the end of the line.
        const std::size_t at = 19 + static_cast<std::size_t>(k) * 10;
        if (k > 0 && line.compare(at - 2, 2, "  ") != 0)
            return false;
        if (!std::regex_match(line.substr(at, 8), field))
            return false;
    }
    return true;
}

}  // namespace

::testing::AssertionResult isResultsBlock(const std::string& block, int fileSizeMB, char driveShown,
                                          std::string* timestamp)
{
    // linesOf drops the final newline, so its absence has to be caught here.
    if (block.empty() || block.back() != '\n')
        return ::testing::AssertionFailure() << "the block does not end with a newline:\n" << block;
    const std::vector<std::string> lines = linesOf(block);
    // The table below indexes lines[0] to lines[16] while it is being built, so the count must be
    // settled first.
    if (lines.size() != 17)
        return ::testing::AssertionFailure() << lines.size() << " lines instead of 17:\n" << block;

    const std::regex seconds(" *[0-9]+\\.[0-9]{2}");
    const std::regex rate(" *[0-9]+| *n/a");
    const std::string heading = "DISK I/O results for " + std::to_string(fileSizeMB) + " MB file on drive " +
                                std::string(1, driveShown) + "   -   ";
    // The day is padded with a space, as ctime does, and seconds up to 60 leave room for a leap
    // second.
    const std::regex stamp("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}");
    const std::regex elapsed("Total elapsed time excluding overhead was: ( *[0-9]+\\.[0-9]{2}) seconds\\.");
    // "n/a" is padded to exactly 8 characters; a number may be wider, and its minimum width is
    // checked through match[1].
    const std::regex total("Total transfer rate was: ( *[0-9]+|     n/a) KBytes/sec\\.");
    std::smatch match;

    struct LineCheck {
        int line;
        bool fits;
    };
    const LineCheck checks[] = {
        {0, lines[0].empty()},
        {1, lines[1].compare(0, heading.size(), heading) == 0 && lines[1].size() == heading.size() + 24 &&
                std::regex_match(lines[1].substr(heading.size()), stamp)},
        {2, lines[2].empty()},
        {3, lines[3].empty()},
        {4, std::regex_match(lines[4], match, elapsed) && match[1].length() >= 6},
        {5, std::regex_match(lines[5], match, total) && match[1].length() >= 8},
        {6, lines[6].empty()},
        {7, lines[7] == "Record Size -->        512       1024      2048      4096      8192     16384"},
        {8, lines[8] == std::string(79, '-')},
        {9, isRow(lines[9], "Sequential Writes: ", seconds)},
        {10, isRow(lines[10], "Sequential Reads:  ", seconds)},
        {11, isRow(lines[11], "Random Writes:     ", seconds)},
        {12, isRow(lines[12], "Random Reads:      ", seconds)},
        {13, lines[13].empty()},
        {14, isRow(lines[14], "Total Time(secs.): ", seconds)},
        {15, lines[15].empty()},
        {16, isRow(lines[16], "Total KBytes/sec:  ", rate)},
    };
    // The first misfit is reported, with its index counted from 0.
    for (const LineCheck& check : checks)
        if (!check.fits)
            return ::testing::AssertionFailure() << "line " << check.line << " of the block is wrong: \""
                                                 << lines[static_cast<std::size_t>(check.line)] << "\"\n"
                                                 << block;
    // Written only on success; after a failure the caller's string is unchanged.
    if (timestamp != nullptr)
        *timestamp = lines[1].substr(heading.size());
    return ::testing::AssertionSuccess();
}

DriveRoot::DriveRoot()
{
    // The member root is constructed before this body runs, so its path is already set.
    std::filesystem::create_directory(drive());
}

std::vector<std::string> treeOf(const std::string& path)
{
    std::vector<std::string> entries;
    // lexically_relative works on the path text alone, so a link "e" to folder "d" is listed as
    // "e".
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        entries.push_back(entry.path().lexically_relative(path).string());
    // Directory iteration has no fixed order; sorting lets tests compare against a literal list.
    std::sort(entries.begin(), entries.end());
    return entries;
}

RunOptions orvaneOptions(const DriveRoot& drives, const std::vector<std::string>& arguments)
{
    RunOptions options;
    options.arguments = arguments;
    options.environment = {{"ORVANE_DRIVES", drives.root.path}};
    // A default that callers may change in the returned options, along with the environment and
    // wrapper.
    options.timeoutSeconds = 60;
    return options;
}

