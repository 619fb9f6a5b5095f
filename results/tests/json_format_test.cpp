// benchlog's JSON read back: the same runs, unknown keys ignored, failed runs skipped, damage
// reported per run.
#include <gtest/gtest.h>

#include "results/formats/json.h"
#include "results/report/document_reader.h"
#include "results/tests/parse_collect.h"
#include "results/tests/report_samples.h"

namespace {

struct JsonRead {
    DocumentOutcome outcome;
    std::vector<Report> runs;
    std::vector<std::string> damage;
};

JsonRead readJson(const std::string& text)
{
    JsonRead read;
    read.outcome = readDocument(
        text, nullptr, [&](const Report& run) { read.runs.push_back(run); },
        [&](long long index, const std::string& what) { read.damage.push_back(std::to_string(index) + ": " + what); });
    return read;
}

std::string documentOf(const std::vector<Report>& runs)
{
    std::string text;
    appendJsonOpening(text);
    for (std::size_t at = 0; at < runs.size(); ++at)
        appendJsonRun(text, runs[at], at == 0);
    appendJsonClosing(text);
    return text;
}

TEST(JsonFormat, RunsComeBackTheSame)
{
    const ParsedText parsed =
        parsedText(sampleLogBlock() + sampleSystemOutput(0) + sampleLogBlock(0) + sampleSystemOutput(1234567));
    ASSERT_EQ(parsed.runs.size(), 4u);
    const JsonRead read = readJson(documentOf(parsed.runs));
    EXPECT_TRUE(read.outcome.isDocument);
    EXPECT_TRUE(read.damage.empty());
    ASSERT_EQ(read.runs.size(), parsed.runs.size());
    for (std::size_t at = 0; at < read.runs.size(); ++at)
        EXPECT_TRUE(read.runs[at] == parsed.runs[at]) << "run " << at;
}

// A results file's runs name their build; written out by benchlog json and read back, they still
// do, so compare keeps the builds of one file apart in either form.
TEST(JsonFormat, ARunsBuildComesBackToo)
{
    for (const char* build : {"orvane-v3", ""}) {
        Report run{"orvane", "r.json", 3, 0, "", "D", "1", {Figure{"total", "", "0.05", "s"}}, build};
        const JsonValue object = runToJson(run);
        EXPECT_EQ(object.contains("build"), *build != '\0') << build;
        std::string problem;
        const std::optional<Report> read = runFromJson(JsonValue::parse(object.dump()), problem);
        ASSERT_TRUE(read) << problem;
        EXPECT_TRUE(*read == run) << build;
    }
}

TEST(JsonFormat, UnknownKeysAreIgnoredAndFailedRunsSkipped)
{
    const std::string text = R"({"format": "benchlog", "version": 1, "machine": {"cpu": "x"}, "summary": [],
      "runs": [
        {"program": "veskar", "source": "run", "block": 1, "line": 20, "build": "veskar-v3", "status": 0,
         "rusage": {"maxrss": 1}, "figures": [
           {"figure": "copy_array", "record_size": null, "value": 1.5, "unit": "s", "regime": "warm"},
           {"figure": "copy_array", "value": null, "unit": "op/s"},
           {"figure": "calibration", "value": 72233520, "unit": "count"}]},
        {"program": "veskar", "source": "run", "block": 2, "line": 0, "status": 137, "message": "killed",
         "figures": []},
        {"program": "orvane", "source": "run", "block": 3, "line": 2, "figures": [{"figure": "total"}]},
        {"program": "orvane", "source": "run", "block": 4, "line": 20, "figures": [
           {"figure": "total", "unit": "s", "printed": "\r\n1.00"}]}
      ]})";
    const JsonRead read = readJson(text);
    EXPECT_TRUE(read.outcome.isDocument);
    EXPECT_EQ(read.outcome.runs, 4);
    ASSERT_EQ(read.runs.size(), 1u);
    const Report& run = read.runs[0];
    // Without "printed", the writer's decimals come back from the program and unit.
    EXPECT_EQ(printedOf(run, "copy_array", "", "s"), "1.500");
    EXPECT_EQ(printedOf(run, "copy_array", "", "op/s"), "");
    EXPECT_EQ(printedOf(run, "calibration", "", "count"), "72233520");
    ASSERT_EQ(read.damage.size(), 2u);
    EXPECT_EQ(read.damage[0], "3: \"unit\" is missing or not text");
    // A printed text that is no number as the reports print them could break a CSV row.
    EXPECT_EQ(read.damage[1], "4: figure total: \"printed\" is not a number");
}

TEST(JsonFormat, OtherDocumentsAreRefused)
{
    const char* const texts[] = {
        "{", "[]", R"({"format": "other", "version": 1, "runs": []})",
        R"({"format": "benchlog", "version": 2, "runs": []})", R"({"format": "benchlog", "version": 1})"};
    for (const char* text : texts) {
        const JsonRead read = readJson(text);
        EXPECT_FALSE(read.outcome.isDocument) << text;
        EXPECT_FALSE(read.outcome.problem.empty()) << text;
    }
}

}  // namespace

namespace {

// Names come back as written (a stray byte as its Latin-1 character), and the document holds no
// raw control byte for a terminal to act on: C0 as JSON escapes it, DEL and C1 as well.
TEST(JsonFormat, ControlCharactersAreEscapedAndStrayBytesReadAsLatin1)
{
    Report run{"orvane", "r\xe9sultats\x1b[2J.log", 1, 2, "", "\x7f", "", {Figure{"seq\xc2\x9b" "2J", "", "0.5", "s\r\n"}}};
    const std::string text = documentOf({run});
    for (const std::string raw : {"\x1b", "\x7f", "\xc2\x9b", "\r", "\xe9s"})
        EXPECT_EQ(text.find(raw), std::string::npos) << "raw bytes in " << text;
    EXPECT_NE(text.find("\\u007f"), std::string::npos) << text;
    EXPECT_NE(text.find("\\u009b"), std::string::npos) << text;
    const JsonRead read = readJson(text);
    ASSERT_EQ(read.runs.size(), 1u) << (read.damage.empty() ? read.outcome.problem : read.damage.front());
    EXPECT_EQ(read.runs[0].source, "r\xc3\xa9sultats\x1b[2J.log");
    EXPECT_EQ(read.runs[0].drive, "\x7f");
    EXPECT_EQ(read.runs[0].figures[0].name, "seq\xc2\x9b" "2J");
    EXPECT_EQ(read.runs[0].figures[0].unit, "s\r\n");
}

}  // namespace
