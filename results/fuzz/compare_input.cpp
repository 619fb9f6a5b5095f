// Reading both sides in memory and comparing them as benchlog compare does.
#include "results/fuzz/compare_input.h"

#include <vector>

#include "results/analysis/comparison.h"
#include "results/analysis/comparison_table.h"
#include "results/formats/json.h"
#include "results/report/text_reader.h"

namespace {

// Splits one input into two texts, turns both into runs and takes them through the comparison and
// its writers. A text starting with '{' goes to the document reader, any other, an empty one
// included, to the text parser; both hand their runs to the same callback, and their messages are
// dropped.
std::vector<Report> runsIn(std::string_view text)
{
    std::vector<Report> runs;
    const auto take = [&runs](const Report& run) { runs.push_back(run); };
    const auto ignore = [](long long, const std::string&) {};
    if (!text.empty() && text.front() == '{') {
        readDocument(text, nullptr, take, ignore);
        return runs;
    }
    ReportParser parser;
    startParsing(parser, "fuzz", ReportSinks{take, ignore});
    parseText(parser, text);
    return runs;
}

}  // namespace

CompareFuzzOutcome compareFuzzInput(std::string_view bytes)
{
    const std::size_t split = bytes.find('\0');
    const std::string_view baseText = bytes.substr(0, split);
    // "a\0b\0c" gives "a" and "b\0c": only the first NUL splits. Without one, split is npos and
    // both views cover the whole input.
    const std::string_view newText = split == std::string_view::npos ? bytes : bytes.substr(split + 1);
    const std::vector<Report> base = runsIn(baseText);
    const std::vector<Report> fresh = runsIn(newText);
    const CompareRule rule;
    const Comparison comparison = compareRuns(base, fresh, rule);
    CompareFuzzOutcome outcome;
    outcome.baseRuns = base.size();
    outcome.newRuns = fresh.size();
    outcome.figures = comparison.figures.size();
    outcome.table = narrowComparisonTable(comparison, rule);
    // Called only to exercise these two writers; their results are discarded.
    wideComparisonTable(comparison, rule);
    comparisonJson(comparison, rule);
    return outcome;
}
