// Text is read in large chunks and split in place, so a line costs one search for its end and
// no copy; only a line that straddles two chunks is moved to the front of the buffer.
#include "results/report/input_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "results/report/document_reader.h"
#include "results/report/message_sink.h"
#include "results/report/open_input.h"
#include "results/report/printable_text.h"
#include "results/report/text_reader.h"

namespace {

constexpr std::size_t chunkSize = 1024 * 1024;
constexpr std::string_view byteOrderMark = "\xef\xbb\xbf";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Diagnostics go nowhere when there is no stream: a look ahead says nothing. Damage is told as
// "FILE:LINE: what", naming its file first; what befell the input as a whole, as benchlog's.
void tell(std::FILE* diagnostics, const std::string& message)
{
    if (diagnostics != nullptr)
        printDiagnostic(diagnostics, message);
}

void tellAsBenchlog(std::FILE* diagnostics, const std::string& message)
{
    if (diagnostics != nullptr)
        say(commandMessages("", streamWriter(diagnostics)), message);
}

// The buffer the text is read through, and where in the input it stands.
struct TextBuffer {
    std::unique_ptr<char[]> data{new char[chunkSize + maxLineLength]};
    std::size_t start = 0;   // the first byte not yet read as a line
    std::size_t held = 0;    // bytes in data
    bool atEnd = false;
    long long lines = 0;     // lines wholly before start
};

void fill(TextBuffer& buffer, std::FILE* file)
{
    const std::size_t rest = buffer.held - buffer.start;
    std::memmove(buffer.data.get(), buffer.data.get() + buffer.start, rest);
    const std::size_t got = std::fread(buffer.data.get() + rest, 1, chunkSize, file);
    buffer.start = 0;
    buffer.held = rest + got;
    buffer.atEnd = got < chunkSize;
}

// Passes over a byte-order mark and white space, a chunk at a time however much of it there is,
// keeping the line count and the last, unfinished line; true when the first other byte is '{'.
bool startsAsDocument(TextBuffer& buffer, std::FILE* file)
{
    fill(buffer, file);
    if (std::string_view(buffer.data.get(), buffer.held).starts_with(byteOrderMark))
        buffer.start = byteOrderMark.size();
    for (;;) {
        const char* data = buffer.data.get();
        std::size_t at = buffer.start;
        while (at < buffer.held && isBlank(data[at]))
            ++at;
        if (at < buffer.held)
            return data[at] == '{';
        if (buffer.atEnd)
            return false;
        // All blank: drop the whole lines, keep the unfinished one (unless it is overlong).
        const std::string_view blank(data + buffer.start, at - buffer.start);
        const std::size_t lastEnd = blank.rfind('\n');
        if (lastEnd != std::string_view::npos) {
            for (const char c : blank.substr(0, lastEnd + 1))
                buffer.lines += c == '\n';
            buffer.start += lastEnd + 1;
        }
        if (buffer.held - buffer.start >= maxLineLength)
            buffer.start = buffer.held;  // blank either way, and no line of any block
        fill(buffer, file);
    }
}

InputOutcome readDocumentInput(const std::string& path, TextBuffer& buffer, std::FILE* file,
                               const std::function<void(const Report&)>& takeRun, std::FILE* diagnostics,
                               bool untilFirstBlock, const MemberSink& takeMember)
{
    InputOutcome outcome;
    const std::string_view start(buffer.data.get() + buffer.start, buffer.held - buffer.start);
    const DocumentOutcome document =
        readDocument(start, buffer.atEnd ? nullptr : file, takeRun, [&](long long index, const std::string& what) {
            tell(diagnostics, index == 0 ? path + ": " + what : path + ": run " + std::to_string(index) + ": " + what);
        }, untilFirstBlock, takeMember);
    if (!document.isDocument) {
        // Not ours: unusable as a whole, like a file that cannot be read.
        tell(diagnostics, path + ":1: " + document.problem);
        return outcome;
    }
    outcome.readable = true;
    outcome.blocks = document.runs - document.failed;
    outcome.damaged = document.damaged;
    outcome.failedRuns = document.failed;
    return outcome;
}

InputOutcome readTextInput(const std::string& path, TextBuffer& buffer, std::FILE* file,
                           const std::function<void(const Report&)>& takeRun, std::FILE* diagnostics,
                           bool untilFirstBlock)
{
    ReportParser parser;
    startParsing(parser, path, ReportSinks{takeRun, [&](long long line, const std::string& what) {
                                               tell(diagnostics, path + ":" + std::to_string(line) + ": " + what);
                                           }});
    long long number = buffer.lines;
    bool skippingRest = false;  // the rest of an overlong line, up to its end
    for (;;) {
        const char* data = buffer.data.get();
        for (;;) {
            const void* found = std::memchr(data + buffer.start, '\n', buffer.held - buffer.start);
            if (found == nullptr)
                break;
            const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - data);
            if (skippingRest)
                skippingRest = false;
            else
                parseLine(parser, std::string_view(data + buffer.start, end - buffer.start), ++number);
            buffer.start = end + 1;
        }
        const std::size_t rest = buffer.held - buffer.start;
        if (untilFirstBlock && parser.blockCount > 0)
            break;
        if (buffer.atEnd) {
            if (rest > 0 && !skippingRest)
                parseLine(parser, std::string_view(data + buffer.start, rest), ++number);
            break;
        }
        if (rest >= maxLineLength) {
            if (!skippingRest)
                parseLine(parser, std::string_view(data + buffer.start, maxLineLength), ++number, true);
            skippingRest = true;
            buffer.start = buffer.held;
        }
        fill(buffer, file);
    }
    finishParsing(parser, number);
    InputOutcome outcome;
    outcome.readable = true;
    outcome.blocks = parser.blockCount;
    outcome.damaged = parser.damagedCount;
    return outcome;
}

// The whole of an open input, or (untilFirstBlock) only as far as its first block: a chunk of text
// past the first heading, a document up to its first run that did not fail.
InputOutcome readOpenInput(const std::string& path, std::FILE* file, const std::function<void(const Report&)>& takeRun,
                           std::FILE* diagnostics, bool untilFirstBlock, const MemberSink& takeMember)
{
    TextBuffer buffer;
    InputOutcome outcome =
        startsAsDocument(buffer, file)
            ? readDocumentInput(path, buffer, file, takeRun, diagnostics, untilFirstBlock, takeMember)
            : readTextInput(path, buffer, file, takeRun, diagnostics, untilFirstBlock);
    if (std::ferror(file) != 0) {
        tellAsBenchlog(diagnostics, path + ": cannot read: " + std::strerror(errno));
        outcome.readable = false;
    }
    return outcome;
}

InputOutcome readInputPart(const std::string& path, const std::function<void(const Report&)>& takeRun,
                           std::FILE* diagnostics, bool untilFirstBlock, const MemberSink& takeMember = {})
{
    OpenInput input = openInput(path);
    if (input.file == nullptr) {
        tellAsBenchlog(diagnostics, path + ": cannot open: " + std::strerror(errno));
        return {};
    }
    const InputOutcome outcome = readOpenInput(path, input.file, takeRun, diagnostics, untilFirstBlock, takeMember);
    closeInput(input);
    return outcome;
}

// An input after the first that holds no block would make the command's status 2 after the
// earlier inputs' rows had gone out. A regular file is looked at ahead, as far as its first
// block; a pipe or FIFO can be read only once, and is not.
bool mayHoldNoBlock(const std::string& path)
{
    std::error_code error;
    if (path == "-" || !std::filesystem::is_regular_file(path, error))
        return false;
    const InputOutcome outcome = readInputPart(path, [](const Report&) {}, nullptr, true);
    return !outcome.readable || outcome.blocks == 0;
}

// Says why an input that was read holds no block; false then.
bool holdsBlocks(const std::string& path, const InputOutcome& outcome, std::FILE* diagnostics)
{
    if (outcome.blocks > 0)
        return true;
    tellAsBenchlog(diagnostics, path +
                         (outcome.failedRuns > 0 ? ": every run in it failed; no figures to read"
                                                 : ": no orvane results block or veskar report in it"));
    return false;
}

}  // namespace

InputOutcome readInput(const std::string& path, const std::function<void(const Report&)>& takeRun,
                       std::FILE* diagnostics, const MemberSink& takeMember)
{
    return readInputPart(path, takeRun, diagnostics, false, takeMember);
}

InputOutcome readInputStream(const std::string& name, std::FILE* file,
                             const std::function<void(const Report&)>& takeRun, std::FILE* diagnostics,
                             const MemberSink& takeMember)
{
    return readOpenInput(name, file, takeRun, diagnostics, false, takeMember);
}

ReadSummary readInputs(const std::vector<std::string>& paths, const std::function<void(const Report&)>& takeRun,
                       std::FILE* diagnostics)
{
    ReadSummary summary;
    for (const std::string& path : paths) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        if (path == "-" || (!error && status.type() != std::filesystem::file_type::directory))
            continue;
        tellAsBenchlog(diagnostics, path + ": cannot open: " + (error ? error.message() : std::strerror(EISDIR)));
        summary.anyUnusable = true;
    }
    if (summary.anyUnusable)
        return summary;
    for (std::size_t at = 1; at < paths.size(); ++at) {
        if (mayHoldNoBlock(paths[at])) {
            // Read as a whole, for its own messages; the other inputs are not read.
            const InputOutcome outcome = readInput(paths[at], [](const Report&) {}, diagnostics);
            if (outcome.readable)
                holdsBlocks(paths[at], outcome, diagnostics);
            summary.anyUnusable = true;
            return summary;
        }
    }
    for (const std::string& path : paths) {
        const InputOutcome outcome = readInput(path, takeRun, diagnostics);
        if (!outcome.readable) {
            summary.anyUnusable = true;
            continue;
        }
        if (!holdsBlocks(path, outcome, diagnostics))
            summary.anyUnusable = true;
        if (outcome.damaged > 0)
            summary.anyDamaged = true;
    }
    return summary;
}
