// A file is read as every other command reads it, as a stream: of each run plot keeps only the
// figures it draws, and of a results file's other members only the few the chart shows.
#include "results/chart/chart_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/binary_streams.h"
#include "results/chart/series.h"
#include "results/formats/json.h"
#include "results/report/text_reader.h"

namespace {

// A run as the chart keeps it: only the figures it draws, since plot holds every run of every
// input until the estimates are made.
void keepRun(ChartInput& input, const Report& run)
{
    Report kept = run;
    kept.figures.clear();
    for (const Figure& figure : run.figures)
        if (drawnOnChart(figure))
            kept.figures.push_back(figure);
    kept.figures.shrink_to_fit();
    input.runs.push_back(std::move(kept));
}

// One member of a results file beside its runs, kept where the chart shows it.
void takeExtra(ChartInput& input, const std::string& key, const nlohmann::ordered_json& value)
{
    const auto textAt = [](const nlohmann::ordered_json& object, const char* name) {
        const auto found = object.find(name);
        return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    if (key == "started" && value.is_string())
        input.started = value.get<std::string>();
    else if (key == "repeat" && value.is_number_integer())
        input.repeat = static_cast<int>(std::clamp<long long>(value.get<long long>(), 0, 1 << 30));
    else if (key == "machine" && value.is_object())
        input.host = textAt(value, "host");
    else if (key == "regimes" && value.is_object()) {
        input.diskRegime = textAt(value, "orvane");
        input.arrayRegime = textAt(value, "veskar_memory");
    }
}

bool startsAsJson(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string::npos && text[first] == '{';
}

InputOutcome readDocument(const std::string& path, const std::string& text, ChartInput& input, std::FILE* diagnostics)
{
    InputOutcome outcome;
    const DocumentOutcome json = ::readDocument(
        text, nullptr, [&](const Report& run) { keepRun(input, run); },
        [&](long long index, const std::string& what) {
            std::fprintf(diagnostics, "%s: run %lld: %s\n", path.c_str(), index, what.c_str());
        });
    if (!json.isDocument) {
        std::fprintf(diagnostics, "%s:1: %s\n", path.c_str(), json.problem.c_str());
        return outcome;
    }
    readRunExtras(text, input);
    outcome.readable = true;
    outcome.blocks = json.runs - json.failed;
    outcome.damaged = json.damaged;
    return outcome;
}

// Line by line as the reader of files does it: a line longer than the reader keeps is no line
// of any block.
InputOutcome readReports(const std::string& path, const std::string& text, ChartInput& input, std::FILE* diagnostics)
{
    ReportParser parser;
    startParsing(parser, path, ReportSinks{[&](const Report& run) { keepRun(input, run); },
                                           [&](long long line, const std::string& what) {
                                               std::fprintf(diagnostics, "%s:%lld: %s\n", path.c_str(), line,
                                                            what.c_str());
                                           }});
    long long number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::size_t length = end - start;
        parseLine(parser, std::string_view(text).substr(start, std::min(length, maxLineLength)), ++number,
                  length > maxLineLength);
        start = end + 1;
    }
    finishParsing(parser, number);
    InputOutcome outcome;
    outcome.readable = true;
    outcome.blocks = parser.blockCount;
    outcome.damaged = parser.damagedCount;
    return outcome;
}

}  // namespace

InputOutcome readChartInput(const std::string& path, ChartInput& input, std::FILE* diagnostics)
{
    input.path = path;
    return readInput(
        path, [&input](const Report& run) { keepRun(input, run); }, diagnostics,
        [&input](const std::string& key, const JsonValue& value) { takeExtra(input, key, value); });
}

InputOutcome readChartText(const std::string& path, const std::string& text, ChartInput& input, std::FILE* diagnostics)
{
    input.path = path;
    return startsAsJson(text) ? readDocument(path, text, input, diagnostics)
                              : readReports(path, text, input, diagnostics);
}

void readRunExtras(const std::string& text, ChartInput& input)
{
    // The runs are skipped while parsing: the extras are a handful of values beside them.
    const nlohmann::ordered_json::parser_callback_t skipRuns = [](int depth, nlohmann::ordered_json::parse_event_t event,
                                                                  nlohmann::ordered_json& parsed) {
        return !(depth == 1 && event == nlohmann::ordered_json::parse_event_t::key && parsed == "runs");
    };
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(text, skipRuns, false);
    if (!document.is_object())
        return;
    for (const auto& [key, value] : document.items())
        takeExtra(input, key, value);
}
