// benchlog's documents read as a stream: a run at a time in bounded memory, numbers kept as
// written, the runs of a results file told apart, and what a document that is not ours gives.
#include <gtest/gtest.h>

#include <cstdio>

#include "results/formats/json.h"
#include "results/report/document_header.h"
#include "results/report/document_reader.h"
#include "results/report/input_files.h"
#include "results/report/printable_text.h"
#include "results/tests/parse_collect.h"
#include "results/tests/report_samples.h"
#include "testing/test_directory.h"

namespace {

// Builds benchlog documents and logs as strings, runs them through the readers, and checks the
// runs, outcomes and messages that come back. runObject and documentOf make the JSON; readFromFile
// passes it straight to readDocument, while readFile goes in by path through readInput, and
// headerProblemOf drives the header scan alone. A text refused as a whole shows in
// outcome.isDocument and outcome.problem. Trouble after that arrives as damage, under the run's
// number, or under 0 where reading the document stops. Helpers make their own temporary files, so
// no state passes between tests.
struct DocumentRead {
    DocumentOutcome outcome;
    std::vector<Report> runs;
    std::vector<std::string> damage;  // "INDEX: what"
};

// The document from a file, as a command reads it: the first bytes given, the rest streamed.
DocumentRead readFromFile(const std::string& text, std::size_t given = 16)
{
    DocumentRead read;
    std::FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    // A text shorter than the given count would otherwise put the seek below past the end of the
    // file.
    given = std::min(given, text.size());
    // The stream must stand exactly behind the bytes handed over as text: the reader takes those
    // first and goes on from here, so an offset off by one would drop or repeat a byte.
    std::fseek(file, static_cast<long>(given), SEEK_SET);
    read.outcome = readDocument(
        std::string_view(text).substr(0, given), file, [&](const Report& run) { read.runs.push_back(run); },
        [&](long long index, const std::string& what) { read.damage.push_back(std::to_string(index) + ": " + what); });
    std::fclose(file);
    return read;
}

// A comma follows the keys, so they must hold at least one member. They stand after "line": 2 and
// may name it again: with "line": -4 the run is refused, so the later value is the one that
// counts.
std::string runObject(const std::string& keys, const std::string& figures = "[]")
{
    return R"({"program": "orvane", "source": "x.log", "line": 2, )" + keys + R"(, "figures": )" + figures + "}";
}

// Puts "version" before "runs" and ends in "]}". Tests lean on that ending: inserting at size() -
// 1 lands just before the last brace and so adds a member of the document itself, behind its runs.
std::string documentOf(const std::string& runs)
{
    return R"({"format": "benchlog", "version": 1, "runs": [)" + runs + "]}";
}

TEST(DocumentReader, AWrittenDocumentStreamsBackRunByRun)
{
    std::string text;
    appendJsonOpening(text);
    const ParsedText parsed = parsedText(sampleLogBlock() + sampleSystemOutput());
    // The two parsed runs alternate, even copies from runs[0] and odd ones from runs[1]. The last
    // argument is true for the first run of the array only. Copy 1999 is odd, which is why the
    // last run read is compared with parsed.runs[1] below.
    for (int copy = 0; copy < 2000; ++copy)
        appendJsonRun(text, parsed.runs[static_cast<std::size_t>(copy % 2)], copy == 0);
    appendJsonClosing(text);
    const DocumentRead read = readFromFile(text);
    EXPECT_TRUE(read.outcome.isDocument) << read.outcome.problem;
    // The message after << is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(read.damage.empty()) << read.damage.front();
    ASSERT_EQ(read.runs.size(), 2000u);
    EXPECT_EQ(read.runs[1999].figures.size(), parsed.runs[1].figures.size());
}

// One value out of range costs the whole run: nothing is handed over, and a single damage entry
// names the key or the figure. Values that are accepted must also survive being written and read
// again.
TEST(DocumentReader, NumbersAreKeptAsWrittenOrRefused)
{
    const std::string figure = R"([{"figure": "total", "unit": "s", "printed": "0.48"}])";
    struct NumberCase {
        const char* row;
        std::string run;
        std::string fileMb;  // as read, when the run is read
        std::string damage;  // "" when the run is read
    };
    // The limit is the largest long long, 9223372036854775807, which has 19 digits, so twenty
    // nines are past it. A printed time may be longer than that but must fit a double, and 400
    // nines do not. The text "01" and the number 1 both come back as "1", so the leading zero is
    // dropped on reading.
    const NumberCase cases[] = {
        {"a block beyond a long long", runObject(R"("block": 18446744073709551615)", figure), "",
         "1: \"block\" is missing or not a whole number from 0 to 9223372036854775807"},
        {"a negative line", runObject(R"("block": 1, "line": -4)", figure), "",
         "1: \"line\" is missing or not a whole number from 0 to 9223372036854775807"},
        {"a printed text of 400 digits", runObject(R"("block": 1)",
                                                   R"([{"figure": "total", "unit": "s", "printed": ")" +
                                                       std::string(400, '9') + R"("}])"),
         "", "1: figure total: \"printed\" is beyond the range of a double"},
        {"a file size as text with a leading zero", runObject(R"("block": 1, "file_mb": "01")", figure), "1", ""},
        {"a file size as a number", runObject(R"("block": 1, "file_mb": 1)", figure), "1", ""},
        {"a file size that is no number", runObject(R"("block": 1, "file_mb": "1 MB")", figure), "",
         "1: \"file_mb\" is not a whole number from 0 to 9223372036854775807"},
        {"a file size beyond a long long", runObject(R"("block": 1, "file_mb": ")" + std::string(20, '9') + "\"", figure),
         "", "1: \"file_mb\" is not a whole number from 0 to 9223372036854775807"},
    };
    for (const NumberCase& row : cases) {
        const DocumentRead read = readFromFile(documentOf(row.run));
        ASSERT_TRUE(read.outcome.isDocument) << row.row << ": " << read.outcome.problem;
        if (!row.damage.empty()) {
            // An ASSERT, because the next line indexes the list; it also ends the whole test, so
            // the rows after a failing one are not tried.
            ASSERT_EQ(read.damage.size(), 1u) << row.row;
            EXPECT_EQ(read.damage[0], row.damage) << row.row;
            EXPECT_TRUE(read.runs.empty()) << row.row;
            // A refused run leaves nothing to write again, so the round trip below is for accepted
            // rows.
            continue;
        }
        EXPECT_TRUE(read.damage.empty()) << row.row << ": " << read.damage.front();
        ASSERT_EQ(read.runs.size(), 1u) << row.row;
        EXPECT_EQ(read.runs[0].fileMb, row.fileMb) << row.row;
        // Written again, the run reads back the same.
        std::string again;
        appendJsonOpening(again);
        appendJsonRun(again, read.runs[0], true);
        appendJsonClosing(again);
        const DocumentRead reread = readFromFile(again);
        ASSERT_EQ(reread.runs.size(), 1u) << row.row;
        EXPECT_EQ(reread.runs[0].fileMb, row.fileMb) << row.row;
        EXPECT_EQ(reread.runs[0].block, read.runs[0].block) << row.row;
    }
}

// Both good runs say "block": 1 in the text, yet they come back as 1 and 3. The failed run between
// them is not handed over but still takes number 2, so a block number points at the run's place in
// the file.
TEST(DocumentReader, TheRunsOfAResultsFileAreNumberedByTheirPlace)
{
    const std::string figure = R"([{"figure": "total", "unit": "s", "printed": "0.48"}])";
    const std::string runs = runObject(R"("block": 1, "status": 0, "build": "orvane", "repetition": 1)", figure) +
                             ", " + R"({"program": "orvane", "source": "orvane", "status": 1, "repetition": 2, "figures": []})" +
                             ", " + runObject(R"("block": 1, "status": 0, "build": "orvane", "repetition": 3)", figure);
    // The keys sorted, as results files of earlier builds have them: "version" after "runs".
    const DocumentRead read = readFromFile(R"({"builds": [], "format": "benchlog", "runs": [)" + runs +
                                           R"(], "statistics": [], "version": 1})");
    ASSERT_TRUE(read.outcome.isDocument) << read.outcome.problem;
    // The outcome counts the failed run among the three, while the callback sees just the other
    // two.
    EXPECT_EQ(read.outcome.runs, 3);
    EXPECT_EQ(read.outcome.failed, 1);
    ASSERT_EQ(read.runs.size(), 2u);
    EXPECT_EQ(read.runs[0].block, 1);
    EXPECT_EQ(read.runs[1].block, 3);
}

// "{}, {}, ...": three bytes of text, a value of its own in memory.
std::string emptyObjects(std::size_t count)
{
    std::string text = "{}";
    // Starts at 1 because the first object is already there. Each further one adds four
    // characters, so a count of 3 gives 10; a count of 0 still gives one object.
    for (std::size_t at = 1; at < count; ++at)
        text += ", {}";
    return text;
}

// The limits differ in what they cost. A run with too many values is lost alone and the next is
// still read, but a run of too many bytes or nested too deep ends the reading, with the runs
// before it kept. The same excess in a member outside the runs refuses the document.
TEST(DocumentReader, WhatIsNoDocumentOrBreaksOffIsToldAndBounded)
{
    const std::string figure = R"([{"figure": "total", "unit": "s", "printed": "0.48"}])";
    const std::string good = runObject(R"("block": 1)", figure);
    struct BadCase {
        const char* row;
        std::string text;
        bool isDocument;
        std::string said;  // the problem, or the damage "INDEX: what"
        std::size_t runs;
    };
    // In the row cut short, documentOf(good) is the opening, one run and the two characters "]}".
    // Taking 20 more than its size therefore keeps the first run whole, the ", " after it and 20
    // characters of the second, so one run is delivered before the break.
    const BadCase cases[] = {
        {"braces without end", std::string(1 << 20, '{'), false, "not valid JSON", 0},
        {"nested past any run of ours", documentOf(std::string(100, '[')), true,
         "0: the document breaks off in its runs: nested deeper than 32 levels", 0},
        {"nested past any document of ours", R"({"format": "benchlog", "notes": )" + std::string(100, '['), false,
         "not a benchlog document (nested deeper than 32 levels)", 0},
        // The document's own members are judged first, wherever they stand.
        {"runs before the format", R"({"runs": [)" + good + R"(], "format": "benchlog", "version": 1})", true, "", 1},
        {"a later version", R"({"format": "benchlog", "version": 2, "runs": [)" + good + "]}", false,
         "a benchlog document of a version this benchlog does not read", 0},
        {"a member of 8 MiB", R"({"format": "benchlog", "version": 1, "notes": ")" + std::string(8 << 20, 'x') +
                                  R"(", "runs": []})", false,
         "not a benchlog document (more than 4 MiB in one member)", 0},
        {"a run of 8 MiB after a good one", documentOf(good + ", " + runObject(R"("block": 2, "notes": ")" + std::string(8 << 20, 'x') + "\"")),
         true, "0: more than 4 MiB in one run; the rest of the document is not read", 1},
        {"cut short after a run", documentOf(good + ", " + good).substr(0, documentOf(good).size() + 20), true,
         "0: the document breaks off after run 1: ", 1},
        {"a run that is no object", documentOf("7, " + good), true, "1: not an object", 1},
        // What stands after the runs is judged before the first of them is handed over.
        {"a later version after the runs", R"({"format": "benchlog", "runs": [)" + good + R"(], "version": 2})", false,
         "a benchlog document of a version this benchlog does not read", 0},
        {"a second format after the runs", documentOf(good).insert(documentOf(good).size() - 1, R"(, "format": "x")"),
         false, "not a benchlog document (no \"format\": \"benchlog\")", 0},
        {"a second runs that is no array", documentOf(good).insert(documentOf(good).size() - 1, R"(, "runs": 5)"),
         false, "a benchlog document without a \"runs\" array", 0},
        {"the version only after the runs, spelt with escapes",
         R"({"\u0066ormat": "bench\u006cog", "runs": [)" + good + R"(], "versio\u006e": 1})", true, "", 1},
        // A member no reader knows is passed over unbuilt, and a run is held to a number of values.
        {"megabytes of empty objects in an unknown member", documentOf(runObject(R"("block": 1, "junk": [)" +
                                                                                    emptyObjects(1 << 20) + "]", figure)),
         true, "", 1},
        {"more values in a run than any run of ours", documentOf(runObject(R"("block": 1)", "[" + emptyObjects(20000) + "]").append(", ").append(good)),
         true, "1: more than 16384 values in one run", 1},
    };
    for (const BadCase& row : cases) {
        const DocumentRead read = readFromFile(row.text);
        EXPECT_EQ(read.outcome.isDocument, row.isDocument) << row.row << ": " << read.outcome.problem;
        // Which text is compared depends on the expected verdict: an accepted document reports
        // through damage, of which the last entry is taken, and a refused one through its problem.
        const std::string said = row.isDocument ? (read.damage.empty() ? "" : read.damage.back()) : read.outcome.problem;
        // Only the beginning is compared, so a row can leave out the detail that follows, such as
        // the reason after "breaks off after run 1: ".
        EXPECT_EQ(said.substr(0, row.said.size()), row.said) << row.row << ": " << said;
        EXPECT_EQ(read.runs.size(), row.runs) << row.row;
    }
}

// Runs are counted here by the callback, apart from the counts readInput gives in its outcome.
// firstLine stays 0 when no run arrives.
struct FileRead {
    InputOutcome outcome;
    std::size_t runs = 0;
    long long firstLine = 0;
    std::string diagnostics;
};

// Diagnostics go to a temporary file and are read back once readInput has returned, so tests can
// search them as a string.
FileRead readFile(const std::string& path)
{
    FileRead read;
    std::FILE* diagnostics = std::tmpfile();
    read.outcome = readInput(
        path,
        [&](const Report& run) {
            // The increment yields the old count, so only the first run sets the line and later
            // ones are merely counted.
            if (read.runs++ == 0)
                read.firstLine = run.line;
        },
        diagnostics);
    std::rewind(diagnostics);
    // Read byte by byte, so a NUL in the output would be kept and could be found; c is an int so
    // that a byte 0xff is not taken for EOF.
    for (int c = std::fgetc(diagnostics); c != EOF; c = std::fgetc(diagnostics))
        read.diagnostics += static_cast<char>(c);
    std::fclose(diagnostics);
    return read;
}

TEST(InputFiles, AByteOrderMarkAndAnyAmountOfWhiteSpaceComeBeforeTheFirstByte)
{
    TestDirectory directory;
    const std::string document = documentOf(runObject(R"("block": 1, "line": 2)"));
    const std::string blankLines(2 * 1024 * 1024, '\n');
    const std::string blanks = std::string(3 * 1024 * 1024, ' ') + "\n";
    struct StartCase {
        const char* row;
        std::string text;
        long long firstLine;  // of the first block: lines before it are still counted
    };
    const StartCase cases[] = {
        {"a document after a byte-order mark", "\xef\xbb\xbf" + document, 2},
        {"a document after 2 MiB of line ends", blankLines + document, 2},
        {"a document after 3 MiB of spaces on one line", blanks + document, 2},
        {"a log after a byte-order mark", "\xef\xbb\xbf" + sampleLogBlock(), 2},
        {"a log after 2 MiB of line ends", blankLines + sampleLogBlock(), 2 * 1024 * 1024 + 2},
    };
    for (const StartCase& row : cases) {
        // The rows share one path, so each write has to replace the text of the row before
        // completely.
        const std::string path = directory.path + "/in";
        writeWholeFile(path, row.text);
        const FileRead read = readFile(path);
        EXPECT_TRUE(read.outcome.readable) << row.row << ": " << read.diagnostics;
        EXPECT_EQ(read.runs, 1u) << row.row << ": " << read.diagnostics;
        EXPECT_EQ(read.firstLine, row.firstLine) << row.row;
    }
}

// Reading and usefulness are judged apart: the file is readable and its two failures are counted,
// yet with no block to deliver the summary of readInputs marks the input as unusable.
TEST(InputFiles, AResultsFileWhoseEveryRunFailedHoldsNoBlock)
{
    TestDirectory directory;
    const std::string path = directory.path + "/results.json";
    const std::string failed = R"({"program": "orvane", "source": "orvane", "status": 1, "figures": []})";
    writeWholeFile(path, documentOf(failed + ", " + failed));
    const FileRead read = readFile(path);
    EXPECT_TRUE(read.outcome.readable);
    EXPECT_EQ(read.outcome.blocks, 0);
    EXPECT_EQ(read.outcome.failedRuns, 2);
    std::FILE* diagnostics = std::tmpfile();
    const ReadSummary summary = readInputs({path}, [](const Report&) {}, diagnostics);
    std::fclose(diagnostics);
    EXPECT_TRUE(summary.anyUnusable);
}

TEST(PrintableText, ControlBytesAndBrokenUtf8AreEscaped)
{
    struct TextCase {
        const char* row;
        std::string text;
        std::string shown;
    };
    // Escaping works byte by byte, in lower-case hex, but the choice is made per character. The
    // override U+202E ends in byte ae and is escaped whole, while U+202F, one code point later, is
    // kept. Bytes that form no valid UTF-8 are escaped as well. The row with a NUL passes its
    // length, since a bare literal would end at it.
    const TextCase cases[] = {
        {"plain text", "in.log:2: the 'Random Reads:' row", "in.log:2: the 'Random Reads:' row"},
        {"a NUL", std::string("a\0b", 3), "a\\x00b"},
        {"ESC, BEL and CR", "\x1b[2J\a\r", "\\x1b[2J\\x07\\x0d"},
        {"DEL and a tab", "\x7f\t", "\\x7f\\x09"},
        {"UTF-8 kept", "drives-\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "drives-\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"Latin-1", "drives-\xff\xe9", "drives-\\xff\\xe9"},
        {"a sequence cut short", "\xe2\x82", "\\xe2\\x82"},
        {"an overlong form", "\xc0\xaf", "\\xc0\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"a C1 control", "\xc2\x9b", "\\xc2\\x9b"},
        {"a right-to-left override", "host\xe2\x80\xaegpj.exe", "host\\xe2\\x80\\xaegpj.exe"},
        {"an isolate and its end", "\xe2\x81\xa6x\xe2\x81\xa9", "\\xe2\\x81\\xa6x\\xe2\\x81\\xa9"},
        {"the marks", "\xe2\x80\x8f\xd8\x9c", "\\xe2\\x80\\x8f\\xd8\\x9c"},
        {"a neighbour of the controls kept", "\xe2\x80\xaf\xe2\x80\x94", "\xe2\x80\xaf\xe2\x80\x94"},
    };
    for (const TextCase& row : cases)
        EXPECT_EQ(printableText(row.text), row.shown) << row.row;
}

// Both sources of foreign text are covered, the file's name and its content, since a diagnostic
// quotes the two of them side by side.
TEST(InputFiles, DiagnosticsQuoteInputEscaped)
{
    TestDirectory directory;
    const std::string block = sampleLogBlock();
    const std::string path = directory.path + "/in\x1b[31m.log";
    std::string damaged = block;
    // The explicit length carries the NUL into the string; without it the text would stop after
    // "Random". The sample must contain "Random Writes", otherwise find gives npos and replace
    // throws.
    damaged.replace(damaged.find("Random Writes"), 13, std::string("Random\0\x1b]0;x\a", 14));
    writeWholeFile(path, damaged);
    const FileRead read = readFile(path);
    EXPECT_EQ(read.diagnostics.find('\x1b'), std::string::npos) << read.diagnostics;
    EXPECT_EQ(read.diagnostics.find('\0'), std::string::npos);
    EXPECT_NE(read.diagnostics.find("in\\x1b[31m.log:12: the block of line 2 is cut short: 'Random\\x00\\x1b]0;x\\x07"),
              std::string::npos)
        << read.diagnostics;
}

}  // namespace

namespace {

// The scan object carries everything from one piece to the next, and the verdict is asked for
// once, after the last. A piece of 0 would never advance through a text that is not empty; the
// last piece may be shorter, as substr stops at the end.
std::string headerProblemOf(const std::string& text, std::size_t piece)
{
    HeaderScan scan;
    for (std::size_t at = 0; at < text.size(); at += piece)
        scanHeader(scan, std::string_view(text).substr(at, piece));
    return headerProblem(scan);
}

// The first pass judges a document's own members whatever its chunks, down to one byte each: an
// escape, a string or a key cut between two reads is read as if whole.
TEST(DocumentHeader, TheOwnMembersAreJudgedWhereverTheReadsAreCut)
{
    // Made to mislead a scan that merely counts brackets: strings hold an escaped quote followed
    // by "}]", a lone backslash, and "[{". The "runs": 5 inside the run must not be taken for the
    // document's own member, which has to be an array.
    const std::string run = R"({"program": "o\"}]", "figures": [{"figure": "\\", "unit": "[{"}], "runs": 5})";
    struct HeaderCase {
        const char* row;
        std::string text;
        std::string problem;
    };
    // The version must be the number 1 as written: neither "1" nor 1.0 passes. A repeated member
    // is judged again, so a second, wrong "format" refuses the document. A missing version is a
    // problem only once the document has closed; a text that breaks off earlier gives none.
    const HeaderCase cases[] = {
        {"as written", documentOf(run), ""},
        {"keys sorted", R"({"format": "benchlog", "runs": [)" + run + R"(], "version": 1})", ""},
        {"keys spelt with escapes", R"({"\u0066ormat": "bench\u006cog", "ver\u0073ion": 1, "runs": []})", ""},
        {"a later version at the end", R"({"format": "benchlog", "runs": [)" + run + R"(], "version": 2})",
         "a benchlog document of a version this benchlog does not read"},
        {"a version that is text", R"({"format": "benchlog", "version": "1", "runs": []})",
         "a benchlog document of a version this benchlog does not read"},
        {"a version of 1.0", R"({"format": "benchlog", "version": 1.0, "runs": []})",
         "a benchlog document of a version this benchlog does not read"},
        {"a second format", documentOf(run).insert(documentOf(run).size() - 1, R"(, "format": "x")"),
         "not a benchlog document (no \"format\": \"benchlog\")"},
        {"runs that is an object", R"({"format": "benchlog", "version": 1, "runs": {}})",
         "a benchlog document without a \"runs\" array"},
        {"no version at all", R"({"format": "benchlog", "runs": []})",
         "a benchlog document of a version this benchlog does not read"},
        {"no runs at all", R"({"format": "benchlog", "version": 1, "notes": "\"runs\": []"})",
         "a benchlog document without a \"runs\" array"},
        {"a key that only looks like one of them", R"({"format": "benchlog", "version": 1, "\"runs": 5, "runs": []})", ""},
        {"cut short before its version: read as far as it goes", R"({"format": "benchlog", "runs": [)" + run, ""},
    };
    for (const HeaderCase& row : cases)
        for (const std::size_t piece : {row.text.size(), std::size_t{1}, std::size_t{7}})
            EXPECT_EQ(headerProblemOf(row.text, piece), row.problem) << row.row << ", read " << piece << " bytes at a time";
}

}  // namespace
