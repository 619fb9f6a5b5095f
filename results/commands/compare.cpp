// benchlog compare BASE NEW: medians, change and a Mann-Whitney U test per matched figure, as a
// table (narrow, or one column per key field with --wide) or as JSON; exit status 1 when a figure
// got slower, so a CI job can be gated on it.
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "results/analysis/comparison.h"
#include "results/commands/command.h"
#include "results/formats/standard_output.h"
#include "results/report/input_files.h"

namespace {

struct CompareOptions {
    std::string basePath;
    std::string newPath;
    std::string baseBuild;  // only the runs of this build, where given
    std::string newBuild;
    CompareRule rule;
    bool asJson = false;
    bool wide = false;
};

template <typename... Values>
std::string formatted(const char* format, Values... values)
{
    const int length = std::snprintf(nullptr, 0, format, values...);
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, values...);
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return text;
}

// A median with the decimals its values were printed with (one more where it is the midpoint of
// two of them), or, where that is longer than the column allows (1e63 KB/s is 64 digits), with
// as many significant digits as fit.
std::string medianText(const std::optional<double>& median, int decimals, std::size_t width)
{
    if (!median)
        return "n/a";
    const double value = *median;
    const double scaled = value * std::pow(10.0, decimals);
    const bool midpoint = std::isfinite(scaled) && std::fabs(scaled - std::round(scaled)) > 1e-6;
    std::string text = formatted("%.*f", decimals + (midpoint ? 1 : 0), value);
    for (int digits = static_cast<int>(width) - 5; text.size() > width && digits >= 1; --digits)
        text = formatted("%.*g", digits, value);
    return text;
}

std::string changeText(const std::optional<double>& change)
{
    if (!change)
        return "";
    return std::fabs(*change) < 9999.95 ? formatted("%+.1f %%", *change) : formatted("%+.0e %%", *change);
}

std::string pText(const std::optional<double>& p)
{
    if (!p)
        return "";
    return *p < 0.001 ? "<0.001" : formatted("%.3g", *p);
}

std::string verdictText(const FigureComparison& figure, const CompareRule& rule)
{
    if (figure.verdict != Verdict::TooFewRuns)
        return verdictName(figure.verdict);
    return "too few runs (" + std::to_string(rule.minimumRuns) + " needed)";
}

// What a narrow table's section heading names: the build (or program) and the file size.
std::string sectionText(const FigureKey& key)
{
    std::string text = key.build.empty() ? key.program : key.build;
    if (!key.fileMb.empty())
        text += " " + key.fileMb + " MB";
    return text;
}

std::string figureText(const FigureKey& key)
{
    std::string text = key.name;
    if (!key.recordSize.empty())
        text += " " + key.recordSize;
    return text + " " + key.unit;
}

std::string keyText(const FigureKey& key)
{
    return sectionText(key) + " " + figureText(key);
}

using Row = std::vector<std::string>;

// Columns as wide as their widest cell; text left-aligned, numbers right-aligned.
void appendTable(std::string& out, const std::vector<Row>& rows, const std::vector<bool>& numeric)
{
    std::vector<std::size_t> widths(numeric.size(), 0);
    for (const Row& row : rows)
        for (std::size_t at = 0; at < row.size(); ++at)
            widths[at] = std::max(widths[at], row[at].size());
    for (const Row& row : rows) {
        std::string line;
        for (std::size_t at = 0; at < row.size(); ++at) {
            const std::string padding(widths[at] - row[at].size(), ' ');
            const bool last = at + 1 == row.size();
            line += numeric[at] ? padding + row[at] : row[at] + (last ? "" : padding);
            if (!last)
                line += "  ";
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
}

void appendUnmatched(std::string& out, const Comparison& comparison)
{
    for (const FigureKey& key : comparison.onlyInBase)
        out += "only in base: " + keyText(key) + "\n";
    for (const FigureKey& key : comparison.onlyInNew)
        out += "only in new: " + keyText(key) + "\n";
}

// The medians fit 9 characters, the change 9, p 7 and the verdict 23, so that with the longest
// figure our programs print (random_copy_array B/s) a row stays within 100 columns.
constexpr std::size_t medianWidth = 9;

std::string narrowTableOf(const Comparison& comparison, const CompareRule& rule)
{
    const std::vector<bool> numeric = {false, true, true, true, true, true, false};
    std::vector<Row> rows;
    std::string section;
    for (const FigureComparison& figure : comparison.figures) {
        if (rows.empty() || sectionText(figure.key) != section) {
            section = sectionText(figure.key);
            rows.push_back({section, "runs", "base", "new", "change", "p", "verdict"});
        }
        rows.push_back({"  " + figureText(figure.key),
                        std::to_string(figure.baseRuns) + "/" + std::to_string(figure.newRuns),
                        medianText(figure.baseMedian, figure.decimals, medianWidth),
                        medianText(figure.newMedian, figure.decimals, medianWidth), changeText(figure.changePercent),
                        pText(figure.p), verdictText(figure, rule)});
    }
    std::string out;
    appendTable(out, rows, numeric);
    if (!rows.empty())
        out += "runs: base/new repetitions; base, new: medians; p: two-sided Mann-Whitney U test\n";
    appendUnmatched(out, comparison);
    return out;
}

std::string wideTableOf(const Comparison& comparison, const CompareRule& rule)
{
    const std::vector<bool> numeric = {false, false, true, false, true, false, true, true, true, true, true, true, false};
    std::vector<Row> rows = {{"program", "build", "file_mb", "figure", "record_size", "unit", "base_runs", "new_runs",
                              "base_median", "new_median", "change", "p", "verdict"}};
    for (const FigureComparison& figure : comparison.figures) {
        const FigureKey& key = figure.key;
        rows.push_back({key.program, key.build, key.fileMb, key.name, key.recordSize, key.unit,
                        std::to_string(figure.baseRuns), std::to_string(figure.newRuns),
                        medianText(figure.baseMedian, figure.decimals, 24),
                        medianText(figure.newMedian, figure.decimals, 24), changeText(figure.changePercent),
                        pText(figure.p), verdictText(figure, rule)});
    }
    std::string out;
    appendTable(out, rows, numeric);
    appendUnmatched(out, comparison);
    return out;
}

using json = nlohmann::ordered_json;

json textOrNull(const std::string& text)
{
    return text.empty() ? json(nullptr) : json(text);
}

// File sizes and record sizes are whole numbers as printed; one too long for 64 bits is kept as
// the nearest double rather than dropped.
json wholeNumberOrNull(const std::string& digits)
{
    if (digits.empty())
        return nullptr;
    if (digits.find_first_not_of("0123456789") != std::string::npos)
        return digits;
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
    if (errno != ERANGE)
        return value;
    return std::strtod(digits.c_str(), nullptr);
}

json numberOrNull(const std::optional<double>& value)
{
    return value && std::isfinite(*value) ? json(*value) : json(nullptr);
}

json keyJson(const FigureKey& key)
{
    return json{{"program", key.program},       {"build", textOrNull(key.build)},
                {"file_mb", wholeNumberOrNull(key.fileMb)}, {"figure", key.name},
                {"record_size", wholeNumberOrNull(key.recordSize)}, {"unit", key.unit}};
}

std::string jsonOf(const Comparison& comparison, const CompareRule& rule)
{
    json figures = json::array();
    for (const FigureComparison& figure : comparison.figures) {
        json object = keyJson(figure.key);
        object["base_runs"] = figure.baseRuns;
        object["new_runs"] = figure.newRuns;
        object["base_median"] = numberOrNull(figure.baseMedian);
        object["new_median"] = numberOrNull(figure.newMedian);
        object["change_percent"] = numberOrNull(figure.changePercent);
        object["p"] = numberOrNull(figure.p);
        object["verdict"] = verdictName(figure.verdict);
        figures.push_back(object);
    }
    json onlyInBase = json::array();
    for (const FigureKey& key : comparison.onlyInBase)
        onlyInBase.push_back(keyJson(key));
    json onlyInNew = json::array();
    for (const FigureKey& key : comparison.onlyInNew)
        onlyInNew.push_back(keyJson(key));
    const json document = {{"format", "benchlog-compare"}, {"version", 1},     {"alpha", rule.alpha},
                           {"threshold_percent", rule.thresholdPercent},      {"minimum_runs", rule.minimumRuns},
                           {"figures", figures}, {"only_in_base", onlyInBase}, {"only_in_new", onlyInNew}};
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string listOf(const std::set<std::string>& builds)
{
    std::string text;
    for (const std::string& build : builds)
        text += (text.empty() ? "" : ", ") + (build.empty() ? std::string("(none recorded)") : build);
    return text;
}

// One side's runs, of the chosen build where one is named. False, with a message, when the side
// gives nothing to compare: an input unusable, or no completed run (of that build).
bool readSide(const char* side, const std::string& path, const std::string& build, std::vector<Report>& runs)
{
    std::set<std::string> buildsSeen;
    const ReadSummary summary = readInputs({path}, [&](const Report& run) {
        buildsSeen.insert(run.build);
        if (build.empty() || run.build == build)
            runs.push_back(run);
    });
    if (summary.anyUnusable)
        return false;
    if (!runs.empty())
        return true;
    if (build.empty())
        std::fprintf(stderr, "benchlog compare: %s (%s) holds no completed run\n", side, path.c_str());
    else
        std::fprintf(stderr, "benchlog compare: %s (%s) holds no run of the build '%s'; its builds: %s\n", side,
                     path.c_str(), build.c_str(), listOf(buildsSeen).c_str());
    return false;
}

void runCompare(const CompareOptions& options, CommandOutcome& outcome)
{
    std::vector<Report> base;
    std::vector<Report> fresh;
    const bool baseRead = readSide("BASE", options.basePath, options.baseBuild, base);
    const bool newRead = readSide("NEW", options.newPath, options.newBuild, fresh);
    if (!baseRead || !newRead) {
        outcome.exitStatus = exitBadInput;
        return;
    }
    const Comparison comparison = compareRuns(base, fresh, options.rule);
    OutputWriter output;
    startOutput(output);
    output.pending = options.asJson ? jsonOf(comparison, options.rule)
                     : options.wide ? wideTableOf(comparison, options.rule)
                                    : narrowTableOf(comparison, options.rule);
    if (!finishOutput(output)) {
        outcome.exitStatus = exitBadInput;
        return;
    }
    outcome.exitStatus = exitAllRead;
    for (const FigureComparison& figure : comparison.figures)
        if (figure.verdict == Verdict::Slower)
            outcome.exitStatus = exitSlower;
}

}  // namespace

void addCompareCommand(CLI::App& app, CommandOutcome& outcome)
{
    CLI::App* command = app.add_subcommand(
        "compare", "Compare the runs of BASE with those of NEW, figure by figure, with a Mann-Whitney U test");
    auto options = std::make_shared<CompareOptions>();
    command->add_option("BASE", options->basePath, "the runs to compare against (any input benchlog reads)")
        ->required();
    command->add_option("NEW", options->newPath, "the runs to compare (any input benchlog reads)")->required();
    command->add_option("--alpha", options->rule.alpha, "a change needs a p-value below this (default 0.05)")
        ->check(numberWithin(0.0, 1.0));
    command->add_option("--threshold", options->rule.thresholdPercent,
                        "a change needs at least this many percent (default 5)")
        ->check(numberAtLeast(0.0));
    command->add_option("--base-build", options->baseBuild,
                        "only BASE's runs of this build, from a results file of benchlog run");
    command->add_option("--new-build", options->newBuild, "only NEW's runs of this build");
    command->add_flag("--json", options->asJson, "write the comparison as JSON instead of a table");
    command->add_flag("--wide", options->wide, "a table of one column per field (wider than 100 columns)");
    command->footer("A results file of several builds of one program is compared build by build; pick one\n"
                    "build of each side with --base-build and --new-build (the same file may be both).\n"
                    "Exit status: 0 no figure got slower, 1 some figure got slower, 2 usage or bad input.");
    command->callback([options, &outcome] { runCompare(*options, outcome); });
}
