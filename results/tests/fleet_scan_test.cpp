// The results-file scanner against the JSON library on the same documents: what it keeps must
// be what a full parse gives, whatever the skipped runs hold (brackets and quotes in strings,
// escapes split across the read buffer's end, megabytes of text), and a damaged or foreign
// document must be refused with a reason, never read in part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "results/report/results_file_scan.h"

namespace {

// `recordSize` is a JSON value rather than a number so that a caller can pass null for a figure
// without one. The interval follows from the estimate: 0.25 gives 0.25 * 0.9 and 0.25 * 1.1,
// doubles that must survive dump and scan exactly, since the comparison has no tolerance. The
// members that `fullParse` does not read, such as "regime" and "median", are there to be passed
// over.
JsonValue statisticsEntry(const char* figure, const JsonValue& recordSize, double estimate)
{
    return {{"build", "orvane"}, {"program", "orvane"}, {"figure", figure}, {"record_size", recordSize},
            {"unit", "s"},       {"n", 5},              {"missing", 0},      {"regime", "page cache"},
            {"median", estimate}, {"estimate", estimate}, {"ci_low", estimate * 0.9},
            {"ci_high", estimate * 1.1}, {"estimator", "mean_ticks"}, {"ticks_per_run", 12.5}};
}

// A results document whose runs carry the given message: what the scanner must step over.
JsonValue documentWithMessage(const std::string& message)
{
    // "figures" needs the explicit `JsonValue::array`, because the library turns a braced list of
    // string-keyed pairs into an object.
    JsonValue run = {{"program", "orvane"}, {"source", "orvane"}, {"file_mb", 1},
                     {"figures", JsonValue::array({{{"figure", "seq_write"}, {"value", 0.01}, {"printed", "0.01"}}})},
                     {"status", 0}, {"message", message}, {"build", "orvane"}};
    // Three runs of one build: status 0 at 1 MB, status 3 at 1 MB, status 0 at 2 MB. Grouped, they
    // give runs 3, failed 1 and file sizes "1,2"; the second 1 adds nothing.
    JsonValue failed = run;
    failed["status"] = 3;
    failed["figures"] = JsonValue::array();
    JsonValue larger = run;
    larger["file_mb"] = 2;
    // The machine object yields five facts: host, kernel, caches.0.bytes, drive.file_system and
    // drive.synchronous_writes. The null "type" and "scheduler" yield none. Adding a member here
    // changes the count that the first test asserts. "extra" is a member `fullParse` ignores, with
    // lone brackets as strings that must not upset the nesting depth.
    return {{"format", "benchlog"},
            {"version", 1},
            {"generator", "benchlog run"},
            {"interrupted", false},
            {"machine", {{"host", "n\u00e9ud \"1\""}, {"kernel", "6.1 {x}"},
                         {"caches", JsonValue::array({{{"bytes", 49152}, {"type", nullptr}}})}, {"scheduler", nullptr},
                         {"drive", {{"file_system", "ext4"}, {"synchronous_writes", true}}}}},
            {"builds", JsonValue::array({{{"build", "orvane"}, {"source_flags", {{"a.cpp", "-x"}}}, {"flags", "-O3 \"x\""}}})},
            {"runs", JsonValue::array({run, failed, larger})},
            {"statistics", JsonValue::array({statisticsEntry("seq_write", 512, 0.25), statisticsEntry("total", nullptr, 1.5)})},
            {"extra", {{"nested", JsonValue::array({"]", "}", "\\"})}}}};
}

// Puts the text through a real stdio stream, so the scan meets its own buffer boundaries.
// `tmpfile` opens in binary update mode, so control bytes and newlines arrive unchanged, and the
// file goes away on close.
bool scanText(const std::string& text, ScannedResults& results, std::string& problem)
{
    std::FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    // C requires a repositioning call between writing and reading the same stream; without it the
    // scan would also start at the end of the data.
    std::rewind(file);
    const bool read = scanResultsFile(file, results, problem);
    std::fclose(file);
    return read;
}

// What a full parse of the text gives, in the scanner's records: the expected side of the
// comparison, built from the JSON library's tree of the whole document.
void flattenMachine(const JsonValue& value, const std::string& path, bool inArray, std::vector<ScannedFact>& facts)
{
    // Containers produce no fact of their own, so an empty object or array leaves no trace.
    // Children are visited in the tree's order, which is also the order `dump` writes them in, and
    // the comparison pairs facts by position.
    if (value.is_object() || value.is_array()) {
        std::size_t index = 0;
        for (auto member = value.begin(); member != value.end(); ++member, ++index) {
            // `key()` is valid on object iterators only, so array elements are named by their
            // index: the first cache's size becomes "caches.0.bytes".
            const std::string key = value.is_object() ? member.key() : std::to_string(index);
            // `inArray` stays true for everything below an array, however deep, so
            // "caches.0.bytes" carries it although its direct parent is an object.
            flattenMachine(*member, path.empty() ? key : path + "." + key, inArray || value.is_array(), facts);
        }
        return;
    }
    // Must come before the fact is built, or `dump` would record the text "null" as a value.
    if (value.is_null())
        return;
    ScannedFact fact;
    fact.path = path;
    fact.isString = value.is_string();
    fact.isNumber = value.is_number();
    fact.inArray = inArray;
    // Strings are kept unescaped and without quotes, while numbers and booleans keep their JSON
    // spelling, such as "49152" or "true".
    fact.value = fact.isString ? value.get<std::string>() : value.dump();
    fact.number = fact.isNumber ? value.get<double>() : 0.0;
    facts.push_back(fact);
}

// Missing and null both become an empty optional, which stays distinct from an estimate of 0. The
// `contains` test has to come first, because `operator[]` on a const object requires the key to
// exist.
std::optional<double> numberOrNone(const JsonValue& entry, const char* key)
{
    if (!entry.contains(key) || entry[key].is_null())
        return std::nullopt;
    return entry[key].get<double>();
}

// A member's text as the scan keeps it: "" where it is missing or null.
std::string textOrEmpty(const JsonValue& object, const char* key)
{
    // `find` is used rather than `value(key, "")`, which covers a missing key but throws when the
    // stored value is null.
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? std::string() : found->get<std::string>();
}

// Works only on a well-formed document that has "machine", "builds", "statistics" and "runs":
// `parse` throws on bad syntax, and `operator[]` on the const tree must not be given an absent
// key. The damage tests therefore never call it.
ScannedResults fullParse(const std::string& text)
{
    const JsonValue document = JsonValue::parse(text);
    ScannedResults results;
    results.generator = document.value("generator", "");
    results.interrupted = document.value("interrupted", false);
    flattenMachine(document["machine"], "", false, results.machine);
    for (const JsonValue& build : document["builds"])
        results.builds.push_back({build["build"], textOrEmpty(build, "flags"), textOrEmpty(build, "compiler"),
                                  textOrEmpty(build, "path")});
    results.hasStatistics = document.contains("statistics");
    for (const JsonValue& entry : document["statistics"]) {
        ScannedStatistic statistic;
        statistic.build = entry["build"];
        statistic.program = entry["program"];
        statistic.figure = entry["figure"];
        // Kept as text, so 512 becomes "512" and null becomes "", the same form the scanner has to
        // deliver.
        statistic.recordSize = entry["record_size"].is_null() ? "" : entry["record_size"].dump();
        statistic.unit = entry["unit"];
        statistic.n = entry["n"];
        statistic.missing = entry["missing"];
        statistic.estimator = entry.value("estimator", "");
        statistic.estimate = numberOrNone(entry, "estimate");
        statistic.ciLow = numberOrNone(entry, "ci_low");
        statistic.ciHigh = numberOrNone(entry, "ci_high");
        results.statistics.push_back(statistic);
    }
    for (const JsonValue& run : document["runs"]) {
        // Runs are grouped by build alone, in order of first appearance; the program recorded is
        // that of the build's first run.
        auto kept = std::find_if(results.runs.begin(), results.runs.end(),
                                 [&](const ScannedRuns& runs) { return runs.build == run["build"]; });
        // `insert` may reallocate the vector, so `kept` is taken from its return value and not
        // from the earlier search.
        if (kept == results.runs.end())
            kept = results.runs.insert(results.runs.end(), ScannedRuns{run["build"], run["program"], 0, 0, ""});
        ++kept->runs;
        // A run without a status counts as successful. Failed runs are still part of `runs`, and
        // their file size is still collected below.
        kept->failed += run.value("status", 0) != 0 ? 1 : 0;
        const std::string fileMb = run["file_mb"].dump();
        // Both sides are wrapped in commas so that only whole sizes match: with "12" in the list,
        // ",1," is not found in ",12,", and 1 is appended to give "12,1".
        if (kept->fileMb.empty())
            kept->fileMb = fileMb;
        else if (("," + kept->fileMb + ",").find("," + fileMb + ",") == std::string::npos)
            kept->fileMb += "," + fileMb;
    }
    return results;
}

// The size assertions guard the indexing in the loop after each of them. A failed `ASSERT` returns
// from this helper only, so the calling test carries on with its next document.
void expectSameAsFullParse(const ScannedResults& scanned, const ScannedResults& full, const char* row)
{
    EXPECT_EQ(scanned.generator, full.generator) << row;
    EXPECT_EQ(scanned.interrupted, full.interrupted) << row;
    EXPECT_EQ(scanned.hasStatistics, full.hasStatistics) << row;
    ASSERT_EQ(scanned.machine.size(), full.machine.size()) << row;
    for (std::size_t at = 0; at < full.machine.size(); ++at) {
        const ScannedFact& got = scanned.machine[at];
        const ScannedFact& want = full.machine[at];
        EXPECT_EQ(got.path, want.path) << row;
        EXPECT_EQ(got.value, want.value) << row << ": " << want.path;
        EXPECT_EQ(got.isString, want.isString) << row << ": " << want.path;
        EXPECT_EQ(got.isNumber, want.isNumber) << row << ": " << want.path;
        EXPECT_EQ(got.inArray, want.inArray) << row << ": " << want.path;
        // Exact equality of doubles: the scanner's number conversion must round exactly as the
        // library's does.
        EXPECT_EQ(got.number, want.number) << row << ": " << want.path;
    }
    ASSERT_EQ(scanned.builds.size(), full.builds.size()) << row;
    for (std::size_t at = 0; at < full.builds.size(); ++at) {
        EXPECT_EQ(scanned.builds[at].build, full.builds[at].build) << row;
        EXPECT_EQ(scanned.builds[at].flags, full.builds[at].flags) << row;
    }
    ASSERT_EQ(scanned.statistics.size(), full.statistics.size()) << row;
    for (std::size_t at = 0; at < full.statistics.size(); ++at) {
        const ScannedStatistic& got = scanned.statistics[at];
        const ScannedStatistic& want = full.statistics[at];
        // Names the statistic in a failure, for example "seq_write 512"; a figure without a record
        // size ends after its name.
        const std::string which = std::string(row) + ": " + want.figure + " " + want.recordSize;
        EXPECT_EQ(got.build, want.build) << which;
        EXPECT_EQ(got.program, want.program) << which;
        EXPECT_EQ(got.figure, want.figure) << which;
        EXPECT_EQ(got.recordSize, want.recordSize) << which;
        EXPECT_EQ(got.unit, want.unit) << which;
        EXPECT_EQ(got.n, want.n) << which;
        EXPECT_EQ(got.missing, want.missing) << which;
        EXPECT_EQ(got.estimator, want.estimator) << which;
        // Optionals compare equal when both are empty or both hold the same value, so a missing
        // estimate read as 0 fails here.
        EXPECT_EQ(got.estimate, want.estimate) << which;
        EXPECT_EQ(got.ciLow, want.ciLow) << which;
        EXPECT_EQ(got.ciHigh, want.ciHigh) << which;
    }
    ASSERT_EQ(scanned.runs.size(), full.runs.size()) << row;
    for (std::size_t at = 0; at < full.runs.size(); ++at) {
        EXPECT_EQ(scanned.runs[at].build, full.runs[at].build) << row;
        EXPECT_EQ(scanned.runs[at].program, full.runs[at].program) << row;
        EXPECT_EQ(scanned.runs[at].runs, full.runs[at].runs) << row;
        EXPECT_EQ(scanned.runs[at].failed, full.runs[at].failed) << row;
        EXPECT_EQ(scanned.runs[at].fileMb, full.runs[at].fileMb) << row;
    }
}

struct MessageCase {
    const char* row;
    std::string message;
};

TEST(ResultsFileScan, KeepsWhatAFullParseGivesWhateverTheRunsHold)
{
    // The messages are raw text; `dump` does the escaping. In the last row each of the 2 * 2^20
    // characters takes two bytes once escaped, about 4 MB per run and 12 MB over the three runs.
    const MessageCase cases[] = {
        {"brackets and quotes in a string", "}]}] \"{[\" \\ ]"},
        {"an escaped backslash before the closing quote", std::string("ends in \\")},
        {"control characters and unicode", std::string("\x01\x1f tab\t \u00e9 \U0001F600")},
        // Several read buffers long, so that escapes and quotes fall on every buffer boundary.
        {"a message of a megabyte of escapes", std::string(1 << 20, '"') + std::string(1 << 20, '\\')},
    };
    for (const MessageCase& row : cases) {
        const JsonValue document = documentWithMessage(row.message);
        // -1 writes everything on one line and 1 writes line breaks with one space per level, so
        // the scan is tested with and without whitespace between tokens.
        for (int indent : {-1, 1}) {
            const std::string text = document.dump(indent);
            ScannedResults results;
            std::string problem;
            ASSERT_TRUE(scanText(text, results, problem)) << row.row << ": " << problem;
            // The fixture holds what each comparison needs: nested and indexed machine facts
            // beside null ones, several statistics, a failed run and two file sizes.
            ASSERT_EQ(results.machine.size(), 5u) << row.row;
            // Three run records share one build and must fold into a single entry.
            ASSERT_EQ(results.runs.size(), 1u) << row.row;
            EXPECT_EQ(results.runs[0].failed, 1) << row.row;
            EXPECT_EQ(results.runs[0].fileMb, "1,2") << row.row;
            expectSameAsFullParse(results, fullParse(text), row.row);
        }
    }
}

struct DamageCase {
    const char* row;
    std::string text;
    const char* problem;  // a part of the reason given
};

TEST(ResultsFileScan, RefusesWhatIsNoWholeResultsFile)
{
    const std::string whole = documentWithMessage("m").dump(1);
    // Each variant starts from a fresh valid document and differs in one member, so the expected
    // reason can come from that member alone.
    JsonValue noStatistics = documentWithMessage("m");
    noStatistics.erase("statistics");
    JsonValue otherVersion = documentWithMessage("m");
    otherVersion["version"] = 2;
    JsonValue otherFormat = documentWithMessage("m");
    otherFormat["format"] = "other";
    // The cuts at +40 and +60 count from the key's opening quote and end inside the first run and
    // the first statistics entry. Cutting at the last '}' drops only the document's own closing
    // brace. The handwritten rows carry the right format and version, so the refusal must come
    // from the bad token itself.
    const DamageCase cases[] = {
        {"empty", "", "empty"},
        {"an array", "[1, 2]", "not a benchlog document"},
        {"orvane's log", "ORVANE 1.0\n", "not a benchlog document"},
        {"cut in the runs", whole.substr(0, whole.find("\"runs\"") + 40), "cut short"},
        {"cut in the statistics", whole.substr(0, whole.find("\"statistics\"") + 60), "cut short"},
        {"cut before the last brace", whole.substr(0, whole.rfind('}')), "cut short"},
        {"more after the end", whole + "{}", "more after"},
        {"no statistics", noStatistics.dump(), "no statistics"},
        {"another version", otherVersion.dump(), "another version"},
        {"another format", otherFormat.dump(), "not a benchlog document"},
        {"a bad escape", R"({"format": "benchlog", "version": 1, "statistics": [{"figure": "a\q"}]})", "bad escape"},
        {"a number that is none", R"({"format": "benchlog", "version": 1, "statistics": [{"estimate": 1e}]})",
         "not a number"},
        // One rule for a figure no JSON can hold: refused, as a number out of range is, never
        // read as "no result".
        {"the token NaN", R"({"format": "benchlog", "version": 1, "statistics": [{"estimate": NaN}]})", "not a number"},
        {"nan", R"({"format": "benchlog", "version": 1, "statistics": [{"ci_low": nan}]})", "not a number"},
        {"-Infinity", R"({"format": "benchlog", "version": 1, "statistics": [{"ci_high": -Infinity}]})", "not a number"},
        {"inf in a machine fact", R"({"format": "benchlog", "version": 1, "machine": {"memory_bytes": inf}, "statistics": []})",
         "not a number"},
        {"out of range", R"({"format": "benchlog", "version": 1, "statistics": [{"estimate": 1e999}]})", "not a number"},
    };
    for (const DamageCase& row : cases) {
        ScannedResults results;
        std::string problem;
        EXPECT_FALSE(scanText(row.text, results, problem)) << row.row;
        // Only a fragment of the reason is matched, so the wording around it may change. An empty
        // reason fails as well, since no expected fragment is empty.
        EXPECT_NE(problem.find(row.problem), std::string::npos) << row.row << ": " << problem;
    }
}

// Hostile bytes: a results document with bytes changed, inserted and cut at random places. The
// scanner must end on every one, reading it or refusing it with a reason, and never keep more
// than the document holds (run under the sanitizers in the debug preset).
TEST(ResultsFileScan, EndsOnEveryDamagedDocument)
{
    const std::string whole = documentWithMessage("m \"}] \\").dump(1);
    // The literal contains a zero byte, so its length must come from `sizeof` less the terminator;
    // `strlen` would stop early and lose the last two bytes.
    const char specials[] = "{}[]\",:\\0123456789eE-+.tfn \n\x00\xff";
    // The fixed seed and plain remainders make the sequence the same on every standard library,
    // which a distribution class would not promise, so a trial number is enough to reproduce a
    // failure.
    std::mt19937 random(11);
    int refused = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        std::string text = whole;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c) {
            const std::size_t at = random() % text.size();
            const char byte = specials[random() % (sizeof specials - 1)];
            switch (random() % 3) {
            case 0: text[at] = byte; break;
            case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
            default: text.resize(at); break;
            }
            // A cut at position 0 empties the text, and the next change would then take a
            // remainder by zero.
            if (text.empty())
                text.push_back('{');
        }
        ScannedResults results;
        std::string problem;
        if (scanText(text, results, problem)) {
            EXPECT_LE(results.statistics.size(), 2u + 2u);
        } else {
            EXPECT_FALSE(problem.empty()) << "trial " << trial;
            ++refused;
        }
    }
    // The floor is a third of the 3000 trials, not all of them, because some changes, such as a
    // space inserted between tokens, leave valid JSON. It catches a scanner that accepts nearly
    // anything.
    EXPECT_GT(refused, 1000) << "most damage is seen";
}

TEST(ResultsFileScan, ReadsEveryFileOfAFleetInTheOrderGiven)
{
    // None of these can be read as a file: two do not exist and "/" is a directory, which on Linux
    // may open and fail only at the first read.
    const std::vector<std::string> paths = {"/nonexistent/a.json", "/", "/nonexistent/b.json"};
    const std::vector<ScannedFile> files = scanResultsFiles(paths, 3);
    ASSERT_EQ(files.size(), 3u);
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A file that fails keeps its place in the result, so entry i belongs to path i.
        EXPECT_EQ(files[i].path, paths[i]);
        EXPECT_FALSE(files[i].read);
        EXPECT_FALSE(files[i].problem.empty());
    }
}

}  // namespace
