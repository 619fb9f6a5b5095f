// Reading both sides in memory and comparing them as benchlog compare does.
#include "results/fuzz/compare_input.h"

#include "results/analysis/comparison.h"
#include "results/analysis/comparison_table.h"
#include "results/formats/json.h"
#include "results/report/text_reader.h"

namespace {

// Reads one side into a CompareSide. Both readers hand their runs to the same take, so the side
// fills alike whichever is chosen.
CompareSide sideOf(std::string_view text)
{
    CompareSide side;
    const auto take = [&side](const Report& run) { addRun(side, run); };
    const auto ignore = [](long long, const std::string&) {};
    // The emptiness check comes first because front() of an empty view is undefined. The whole
    // text is in memory, hence the null stream.
    if (!text.empty() && text.front() == '{') {
        readDocument(text, nullptr, take, ignore);
        return side;
    }
    ReportParser parser;
    startParsing(parser, "fuzz", ReportSinks{take, ignore});
    parseText(parser, text);
    return side;
}

}  // namespace

CompareFuzzOutcome compareFuzzInput(std::string_view bytes)
{
    const std::size_t split = bytes.find('\0');
    const std::string_view baseText = bytes.substr(0, split);
    // Only the first NUL splits: "a", NUL, "b", NUL, "c" gives BASE "a" and a NEW that still holds
    // the second NUL.
    const std::string_view newText = split == std::string_view::npos ? bytes : bytes.substr(split + 1);
    const CompareSide base = sideOf(baseText);
    const CompareSide fresh = sideOf(newText);
    const CompareRule rule;
    const Comparison comparison = compareSides(base, fresh, rule);
    CompareFuzzOutcome outcome;
    outcome.baseRuns = base.runCount;
    outcome.newRuns = fresh.runCount;
    outcome.figures = comparison.figures.size();
    outcome.table = narrowComparisonTable(comparison, rule);
    // Run for their effects on the fuzzer alone; the results are dropped.
    wideComparisonTable(comparison, rule);
    comparisonJson(comparison, rule);
    return outcome;
}
