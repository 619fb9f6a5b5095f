// The input is held whole while it is read: plot keeps every run of it for the estimates anyway,
// and the text is what both the runs and the results file's extras are read from.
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

bool readWhole(const std::string& path, std::string& text, std::FILE* diagnostics)
{
    const bool standardInput = path == "-";
    if (standardInput)
        makeStandardInputBinary();
    std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(diagnostics, "benchlog: %s: cannot open: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    char chunk[64 * 1024];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        text.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    if (!standardInput)
        std::fclose(file);
    if (failed)
        std::fprintf(diagnostics, "benchlog: %s: cannot read: %s\n", path.c_str(), std::strerror(error));
    return !failed;
}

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
    std::string text;
    if (!readWhole(path, text, diagnostics))
        return {};
    return readChartText(path, text, input, diagnostics);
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
    const nlohmann::json::parser_callback_t skipRuns = [](int depth, nlohmann::json::parse_event_t event,
                                                          nlohmann::json& parsed) {
        return !(depth == 1 && event == nlohmann::json::parse_event_t::key && parsed == "runs");
    };
    const nlohmann::json document = nlohmann::json::parse(text, skipRuns, false);
    if (!document.is_object())
        return;
    const auto textAt = [&](const nlohmann::json& object, const char* key) {
        const auto found = object.find(key);
        return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    input.started = textAt(document, "started");
    if (const auto repeat = document.find("repeat"); repeat != document.end() && repeat->is_number_integer())
        input.repeat = static_cast<int>(std::clamp<long long>(repeat->get<long long>(), 0, 1 << 30));
    if (const auto machine = document.find("machine"); machine != document.end() && machine->is_object())
        input.host = textAt(*machine, "host");
    if (const auto regimes = document.find("regimes"); regimes != document.end() && regimes->is_object()) {
        input.diskRegime = textAt(*regimes, "orvane");
        input.arrayRegime = textAt(*regimes, "veskar_memory");
    }
}
