// A file is read as every other command reads it, as a stream: of each run plot keeps only the
// readings of the figures it draws, and of a results file's other members only the few the
// chart shows.
#include "results/chart/chart_input.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "results/chart/series.h"
#include "results/report/message_sink.h"
#include "results/report/open_input.h"
#include "results/report/document_members.h"
#include "results/report/utf8_text.h"

namespace {

// The run without its figures, one copy for all runs of the input alike in what the chart
// groups and names them by.
std::shared_ptr<const Report> identityOf(std::vector<std::shared_ptr<const Report>>& seen, const Report& run)
{
    // Runs alike come together (a log's blocks, a results file's builds in turn): the last few
    // are searched, and an identity not among them is kept anew.
    constexpr std::size_t searched = 16;
    for (std::size_t back = 0; back < seen.size() && back < searched; ++back) {
        const Report& known = *seen[seen.size() - 1 - back];
        if (known.program == run.program && known.source == run.source && known.drive == run.drive &&
            known.fileMb == run.fileMb && known.build == run.build)
            return seen[seen.size() - 1 - back];
    }
    auto identity = std::make_shared<Report>();
    identity->program = run.program;
    identity->known = run.known;
    identity->source = run.source;
    identity->drive = run.drive;
    identity->fileMb = run.fileMb;
    identity->build = run.build;
    seen.push_back(identity);
    if (seen.size() > searched)
        seen.erase(seen.begin());
    return identity;
}

// A run's readings, taken from its drawn figures only, as the chart always read them.
ChartRun chartRunOf(const Report& run, std::shared_ptr<const Report> identity)
{
    Report drawn = run;
    drawn.figures.clear();
    for (const Figure& figure : run.figures)
        if (drawnOnChart(figure))
            drawn.figures.push_back(figure);
    ChartRun kept;
    kept.identity = std::move(identity);
    if (!run.known)
        return kept;
    const std::vector<const FigureKind*>& kinds = chartKindsRead(*run.known);
    kept.readings.resize(kinds.size());
    // One bit of each mask per reading.
    for (std::size_t at = 0; at < kinds.size() && at < 64; ++at) {
        const FigureKind& kind = *kinds[at];
        ChartReading& reading = kept.readings[at];
        const std::uint64_t bit = std::uint64_t{1} << at;
        if (const std::optional<SpanTicks> span = spanTicksOf(drawn, kind)) {
            reading.span = *span;
            kept.hasSpan |= bit;
        }
        if (const std::optional<double> work = rateWorkOf(drawn, kind)) {
            reading.work = *work;
            kept.hasWork |= bit;
        }
        for (const Figure& figure : drawn.figures) {
            if (figure.kind != &kind)
                continue;
            const std::optional<double> value = figureValue(figure);
            if (!value)
                continue;
            if (kept.hasValue & bit) {
                kept.moreValues.emplace_back(at, *value);
            } else {
                reading.value = *value;
                kept.hasValue |= bit;
            }
        }
    }
    kept.moreValues.shrink_to_fit();
    return kept;
}

// One member of a results file beside its runs, kept where the chart shows it.
void takeExtra(ChartInput& input, const std::string& key, const nlohmann::ordered_json& value)
{
    const auto textAt = [](const nlohmann::ordered_json& object, const char* name) {
        const auto found = object.find(name);
        return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    if (key == member::started && value.is_string())
        input.started = value.get<std::string>();
    else if (key == member::repeat && value.is_number_integer())
        input.repeat = static_cast<int>(std::clamp<long long>(value.get<long long>(), 0, 1 << 30));
    else if (key == member::machine && value.is_object())
        input.host = textAt(value, member::host);
    else if (key == member::regimes && value.is_object()) {
        input.diskRegime = textAt(value, member::diskRegime);
        input.arrayRegime = textAt(value, member::arrayRegime);
    }
}

const std::vector<std::string> extraKeys = {member::started, member::repeat, member::machine, member::regimes};

}  // namespace

void keepChartRun(ChartInput& input, const Report& run)
{
    input.runs.push_back(chartRunOf(run, identityOf(input.recentIdentities, run)));
}

InputOutcome readChartInput(const std::string& path, ChartInput& input, std::FILE* diagnostics)
{
    input.path = utf8Text(path);  // named on the chart as the runs' sources are
    return readInput(
        path, [&input](const Report& run) { keepChartRun(input, run); }, diagnostics,
        MemberSink{extraKeys, [&input](const std::string& key, const JsonValue& value) { takeExtra(input, key, value); }});
}

InputOutcome readChartStream(const std::string& name, std::FILE* file, ChartInput& input, std::FILE* diagnostics)
{
    input.path = utf8Text(name);
    return readInputStream(
        name, file, [&input](const Report& run) { keepChartRun(input, run); }, diagnostics,
        MemberSink{extraKeys, [&input](const std::string& key, const JsonValue& value) { takeExtra(input, key, value); }});
}

InputOutcome readChartText(const std::string& path, const std::string& text, ChartInput& input, std::FILE* diagnostics)
{
    // Through a temporary file, so the text is read by the very reader every input goes through.
    std::string problem;
    std::FILE* file = streamOfBytes(text, problem);
    if (file == nullptr) {
        printDiagnostic(diagnostics, "benchlog: " + path + ": cannot hold the text: " + problem);
        return {};
    }
    const InputOutcome outcome = readChartStream(path, file, input, diagnostics);
    std::fclose(file);
    return outcome;
}
