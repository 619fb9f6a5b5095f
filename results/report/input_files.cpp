// Text is read in large chunks and split in place, so a line costs one search for its end (inline:
// lines are short) and no copy; only a line that straddles two chunks is moved to the front of the buffer.
#include "results/report/input_files.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/binary_streams.h"
#include "results/formats/json.h"
#include "results/report/text_reader.h"
#include "results/report/short_text.h"

namespace {

constexpr std::size_t chunkSize = 1024 * 1024;

struct InputFile {
    std::FILE* file = nullptr;
    bool isStandardInput = false;
};

InputFile openInput(const std::string& path)
{
    if (path == "-") {
        makeStandardInputBinary();
        return {stdin, true};
    }
    return {std::fopen(path.c_str(), "rb"), false};
}

void closeInput(InputFile& input)
{
    if (input.file != nullptr && !input.isStandardInput)
        std::fclose(input.file);
}

bool startsAsJson(const char* data, std::size_t size)
{
    for (std::size_t at = 0; at < size; ++at) {
        const char c = data[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        return c == '{';
    }
    return false;
}

InputOutcome readJsonInput(const std::string& path, std::FILE* file, std::string text,
                           const std::function<void(const Report&)>& takeRun, std::FILE* diagnostics)
{
    InputOutcome outcome;
    char chunk[64 * 1024];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        text.append(chunk, got);
    if (std::ferror(file)) {
        std::fprintf(diagnostics, "benchlog: %s: cannot read: %s\n", path.c_str(), std::strerror(errno));
        return outcome;
    }
    const JsonReadOutcome json = readJsonDocument(text, takeRun, [&](long long index, const std::string& what) {
        std::fprintf(diagnostics, "%s: run %lld: %s\n", path.c_str(), index, what.c_str());
    });
    if (!json.isDocument) {
        // Not ours: unusable as a whole, like a file that cannot be read.
        std::fprintf(diagnostics, "%s:1: %s\n", path.c_str(), json.problem.c_str());
        return outcome;
    }
    outcome.readable = true;
    outcome.blocks = json.runs;
    outcome.damaged = json.damaged;
    return outcome;
}

}  // namespace

InputOutcome readInput(const std::string& path, const std::function<void(const Report&)>& takeRun,
                       std::FILE* diagnostics)
{
    InputOutcome outcome;
    InputFile input = openInput(path);
    if (input.file == nullptr) {
        std::fprintf(diagnostics, "benchlog: %s: cannot open: %s\n", path.c_str(), std::strerror(errno));
        return outcome;
    }

    const std::unique_ptr<char[]> buffer(new char[chunkSize + maxLineLength]);
    std::size_t held = std::fread(buffer.get(), 1, chunkSize, input.file);
    if (startsAsJson(buffer.get(), held)) {
        outcome = readJsonInput(path, input.file, std::string(buffer.get(), held), takeRun, diagnostics);
        closeInput(input);
        return outcome;
    }

    ReportParser parser;
    startParsing(parser, path, ReportSinks{takeRun, [&](long long line, const std::string& what) {
                                               std::fprintf(diagnostics, "%s:%lld: %s\n", path.c_str(), line,
                                                            what.c_str());
                                           }});
    long long number = 0;
    bool skippingRest = false;  // the rest of an overlong line, up to its end
    bool atEnd = held < chunkSize;
    for (;;) {
        const char* data = buffer.get();
        std::size_t start = 0;
        for (;;) {
            const char* found = findByte(data + start, data + held, '\n');
            if (found == data + held)
                break;
            const std::size_t end = static_cast<std::size_t>(found - data);
            if (skippingRest)
                skippingRest = false;
            else
                parseLine(parser, std::string_view(data + start, end - start), ++number);
            start = end + 1;
        }
        std::size_t rest = held - start;
        if (atEnd) {
            if (rest > 0 && !skippingRest)
                parseLine(parser, std::string_view(data + start, rest), ++number);
            break;
        }
        if (rest >= maxLineLength) {
            if (!skippingRest)
                parseLine(parser, std::string_view(data + start, maxLineLength), ++number, true);
            skippingRest = true;
            rest = 0;
        }
        std::memmove(buffer.get(), data + start, rest);
        const std::size_t got = std::fread(buffer.get() + rest, 1, chunkSize, input.file);
        held = rest + got;
        atEnd = got < chunkSize;
    }
    finishParsing(parser, number);
    const bool failed = std::ferror(input.file) != 0;
    if (failed)
        std::fprintf(diagnostics, "benchlog: %s: cannot read: %s\n", path.c_str(), std::strerror(errno));
    closeInput(input);
    outcome.readable = !failed;
    outcome.blocks = parser.blockCount;
    outcome.damaged = parser.damagedCount;
    return outcome;
}

ReadSummary readInputs(const std::vector<std::string>& paths, const std::function<void(const Report&)>& takeRun)
{
    ReadSummary summary;
    for (const std::string& path : paths) {
        const InputOutcome outcome = readInput(path, takeRun);
        if (!outcome.readable) {
            summary.anyUnusable = true;
            continue;
        }
        if (outcome.blocks == 0) {
            std::fprintf(stderr, "benchlog: %s: no orvane results block or veskar report in it\n", path.c_str());
            summary.anyUnusable = true;
        }
        if (outcome.damaged > 0)
            summary.anyDamaged = true;
    }
    return summary;
}
