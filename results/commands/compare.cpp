// benchlog compare BASE NEW: medians, change and a Mann-Whitney U test per matched figure, as a
// table or as JSON; exit status 1 when a figure got slower, so a CI job can be gated on it.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "results/commands/command.h"
#include "results/analysis/comparison.h"
#include "results/formats/standard_output.h"
#include "results/report/input_files.h"

namespace {

struct CompareOptions {
    std::string basePath;
    std::string newPath;
    CompareRule rule;
    bool asJson = false;
};

std::string formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Rates in whole units, as the reports print them; seconds with their few significant digits.
std::string medianText(const std::optional<double>& median)
{
    if (!median)
        return "n/a";
    return formatted(std::fabs(*median) >= 1000.0 ? "%.0f" : "%.4g", *median);
}

std::string keyText(const FigureKey& key)
{
    std::string text = key.program;
    if (!key.fileMb.empty())
        text += " " + key.fileMb + " MB";
    text += " " + key.name;
    if (!key.recordSize.empty())
        text += " " + key.recordSize;
    return text + " (" + key.unit + ")";
}

std::string verdictText(const FigureComparison& figure, const CompareRule& rule)
{
    if (figure.verdict != Verdict::TooFewRuns)
        return verdictName(figure.verdict);
    return "too few runs (" + std::to_string(rule.minimumRuns) + " needed)";
}

// Columns as wide as their widest cell; text left-aligned, numbers right-aligned.
void appendTable(std::string& out, const std::vector<std::vector<std::string>>& rows)
{
    std::vector<std::size_t> widths;
    for (const auto& row : rows)
        for (std::size_t at = 0; at < row.size(); ++at) {
            if (widths.size() <= at)
                widths.push_back(0);
            widths[at] = std::max(widths[at], row[at].size());
        }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t at = 0; at < row.size(); ++at) {
            const std::string padding(widths[at] - row[at].size(), ' ');
            const bool numeric = at == 1 || at == 3 || (at >= 5 && at <= 10);
            line += numeric ? padding + row[at] : row[at] + (at + 1 < row.size() ? padding : "");
            if (at + 1 < row.size())
                line += "  ";
        }
        out += line + "\n";
    }
}

std::string tableOf(const Comparison& comparison, const CompareRule& rule)
{
    std::vector<std::vector<std::string>> rows = {
        {"program", "file_mb", "figure", "record_size", "unit", "base_runs", "new_runs", "base_median",
         "new_median", "change", "p", "verdict"}};
    for (const FigureComparison& figure : comparison.figures) {
        const FigureKey& key = figure.key;
        rows.push_back({key.program, key.fileMb, key.name, key.recordSize, key.unit,
                        std::to_string(figure.baseRuns), std::to_string(figure.newRuns),
                        medianText(figure.baseMedian), medianText(figure.newMedian),
                        figure.changePercent ? formatted("%+.1f %%", *figure.changePercent) : "",
                        figure.p ? formatted("%.3g", *figure.p) : "", verdictText(figure, rule)});
    }
    std::string out;
    appendTable(out, rows);
    for (const FigureKey& key : comparison.onlyInBase)
        out += "only in base: " + keyText(key) + "\n";
    for (const FigureKey& key : comparison.onlyInNew)
        out += "only in new: " + keyText(key) + "\n";
    return out;
}

nlohmann::ordered_json keyJson(const FigureKey& key)
{
    using json = nlohmann::ordered_json;
    auto textOrNull = [](const std::string& text) { return text.empty() ? json(nullptr) : json(text); };
    return json{{"program", key.program}, {"file_mb", textOrNull(key.fileMb)}, {"figure", key.name},
                {"record_size", textOrNull(key.recordSize)}, {"unit", key.unit}};
}

std::string jsonOf(const Comparison& comparison, const CompareRule& rule)
{
    using json = nlohmann::ordered_json;
    auto numberOrNull = [](const std::optional<double>& value) { return value ? json(*value) : json(nullptr); };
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

void runCompare(const CompareOptions& options, CommandOutcome& outcome)
{
    std::vector<Report> base;
    std::vector<Report> fresh;
    const ReadSummary baseSummary = readInputs({options.basePath}, [&](const Report& run) { base.push_back(run); });
    const ReadSummary newSummary = readInputs({options.newPath}, [&](const Report& run) { fresh.push_back(run); });
    if (baseSummary.anyUnusable || newSummary.anyUnusable) {
        outcome.exitStatus = exitBadInput;
        return;
    }
    const Comparison comparison = compareRuns(base, fresh, options.rule);
    OutputWriter output;
    startOutput(output);
    output.pending = options.asJson ? jsonOf(comparison, options.rule) : tableOf(comparison, options.rule);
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
    command->add_option("--alpha", options->rule.alpha, "a change needs a p-value below this")
        ->default_val(0.05)
        ->check(CLI::Range(0.0, 1.0));
    command->add_option("--threshold", options->rule.thresholdPercent, "a change needs at least this many percent")
        ->default_val(5.0)
        ->check(CLI::NonNegativeNumber);
    command->add_flag("--json", options->asJson, "write the comparison as JSON instead of a table");
    command->callback([options, &outcome] { runCompare(*options, outcome); });
}
