// A file is read as every other command reads it, as a stream: of each run plot keeps only the
// figures it draws, and of a results file's other members only the few the chart shows.
#include "results/chart/chart_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "results/chart/series.h"
#include "results/report/printable_text.h"
#include "results/report/utf8_text.h"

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

const std::vector<std::string> extraKeys = {"started", "repeat", "machine", "regimes"};

}  // namespace

InputOutcome readChartInput(const std::string& path, ChartInput& input, std::FILE* diagnostics)
{
    input.path = utf8Text(path);  // named on the chart as the runs' sources are
    return readInput(
        path, [&input](const Report& run) { keepRun(input, run); }, diagnostics,
        MemberSink{extraKeys, [&input](const std::string& key, const JsonValue& value) { takeExtra(input, key, value); }});
}

InputOutcome readChartStream(const std::string& name, std::FILE* file, ChartInput& input, std::FILE* diagnostics)
{
    input.path = utf8Text(name);
    return readInputStream(
        name, file, [&input](const Report& run) { keepRun(input, run); }, diagnostics,
        MemberSink{extraKeys, [&input](const std::string& key, const JsonValue& value) { takeExtra(input, key, value); }});
}

InputOutcome readChartText(const std::string& path, const std::string& text, ChartInput& input, std::FILE* diagnostics)
{
    // Through a temporary file, so the text is read by the very reader every input goes through.
    std::FILE* file = std::tmpfile();
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0) {
        printDiagnostic(diagnostics, "benchlog: " + path + ": cannot hold the text: " + std::strerror(errno));
        if (file != nullptr)
            std::fclose(file);
        return {};
    }
    std::rewind(file);
    const InputOutcome outcome = readChartStream(path, file, input, diagnostics);
    std::fclose(file);
    return outcome;
}
