// Grouping runs into chart series and estimating each figure over its repetitions: the spans
// each report fixes (tick_recovery) go to the estimators, and a rate is its work over the
// estimated span.
#include "results/chart/series_from_reports.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <tuple>

#include "results/analysis/regime.h"
#include "results/analysis/statistics.h"
#include "results/analysis/tick_recovery.h"

namespace {

// A row's title from its figure's name: "copy_array" is "Copy array", and orvane's
// "seq_write" is "Sequential writes", one pass of many records.
std::string titleOf(const FigureKind& kind)
{
    std::string title;
    std::size_t start = 0;
    while (start <= kind.name.size()) {
        std::size_t end = kind.name.find('_', start);
        if (end == std::string::npos)
            end = kind.name.size();
        std::string word = kind.name.substr(start, end - start);
        if (kind.group == FigureGroup::DiskPass) {
            if (word == "seq")
                word = "sequential";
            else if (word == "rand")
                word = "random";
            else if (end == kind.name.size())
                word += "s";
        }
        title += (title.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!title.empty())
        title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    return title;
}

std::string fileNameOf(const std::string& path)
{
    if (path == "-")
        return "standard input";
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The build a run came from: a results file names it ("orvane", "orvane-v3"); a log or captured
// output names only its file, so the build is the program itself.
std::string buildOf(const Report& run)
{
    return run.build.empty() ? run.program : run.build;
}

// A build's variant, which orvane and veskar builds of one variant share: "" for the baseline,
// "v3" for orvane-v3 and veskar-v3.
std::string variantOf(const Report& run)
{
    const std::string build = buildOf(run);
    const std::string prefix = run.program + "-";
    return build.rfind(prefix, 0) == 0 ? build.substr(prefix.size()) : "";
}

// Where a run keeps its reading of a figure of this kind (chart_input.h); none for a kind the
// chart does not read.
std::optional<std::size_t> readingOf(const FigureKind& kind)
{
    const std::vector<const FigureKind*>& kinds = chartKindsRead(kind.program);
    for (std::size_t at = 0; at < kinds.size(); ++at)
        if (kinds[at] == &kind)
            return at;
    return std::nullopt;
}

bool holds(std::uint64_t bits, std::size_t at)
{
    return ((bits >> at) & 1u) != 0;
}

// The printed values of one figure over a group's runs, n/a left out.
std::vector<double> valuesOf(const std::vector<const ChartRun*>& runs, const FigureKind& kind)
{
    std::vector<double> values;
    const std::optional<std::size_t> at = readingOf(kind);
    if (!at)
        return values;
    for (const ChartRun* run : runs) {
        if (*at >= run->readings.size() || !holds(run->hasValue, *at))
            continue;
        values.push_back(run->readings[*at].value);
        for (const auto& [reading, value] : run->moreValues)
            if (reading == *at)
                values.push_back(value);
    }
    return values;
}

// The step of the printed seconds: 0.01 s for two decimals.
double printedStep(const FigureKind& seconds)
{
    return std::pow(10.0, -seconds.decimals);
}

std::optional<double> medianSeconds(const std::vector<const ChartRun*>& runs, const FigureKind& seconds)
{
    const std::vector<double> values = valuesOf(runs, seconds);
    if (values.empty())
        return std::nullopt;
    return medianOf(values);
}

// The ticks of one figure's span in each of a group's runs that fixes it, as tick_recovery read
// its report. The runs are held by pointer: plot keeps every run of every input once.
std::vector<SpanTicks> spansOf(const std::vector<const ChartRun*>& runs, const FigureKind& kind)
{
    std::vector<SpanTicks> spans;
    const std::optional<std::size_t> at = readingOf(kind);
    if (!at)
        return spans;
    for (const ChartRun* run : runs)
        if (*at < run->readings.size() && holds(run->hasSpan, *at))
            spans.push_back(run->readings[*at].span);
    return spans;
}

// work over a span of ticks, per second: no span is no rate, or rather one without limit.
double perSecond(double work, double spanTicks)
{
    return spanTicks > 0.0 ? work / (spanTicks * secondsPerTick) : std::numeric_limits<double>::infinity();
}

// The rate work / span over the runs: the estimators' estimate and interval turned round. A
// single run has no interval; its limits are then those the one reading leaves the span within.
// Where the estimate is 0 ticks (every run read 0) or the report prints the span too coarsely
// (atLeast), only the least rate is known, from the interval's or limits' upper end.
std::optional<RateEstimate> rateOver(const std::vector<SpanTicks>& spans, double work, bool atLeast)
{
    if (spans.empty() || !(work > 0.0) || !std::isfinite(work))
        return std::nullopt;
    const Estimate ticks = estimateTicks(spans);
    RateEstimate rate;
    rate.estimator = ticks.estimator;
    rate.runs = static_cast<int>(spans.size());
    // One reading of k ticks leaves the span anywhere between k - 1 and k + 1 ticks: the clock's
    // phase at its start is unknown.
    const double shortest = spans.size() == 1 ? std::max(0.0, spans.front().low - 1.0) : ticks.ciLow;
    const double longest = spans.size() == 1 ? spans.front().high + 1.0 : ticks.ciHigh;
    rate.estimate = perSecond(work, ticks.estimate);
    rate.low = perSecond(work, longest);
    rate.high = perSecond(work, shortest);
    rate.atLeast = atLeast || !(ticks.estimate > 0.0);
    // One run of a span of a few whole ticks: drawn hollow, not to be trusted.
    rate.coarse = spans.size() == 1 && !rate.atLeast && belowResolution(ticks.estimate * secondsPerTick, secondsPerTick);
    return rate;
}

// What a rate divides by its span over a group's runs, by the report (veskar): the median, as the
// estimators take it; none where no run tells (every one printed n/a).
std::optional<double> medianWork(const std::vector<const ChartRun*>& runs, const FigureKind& rate)
{
    std::vector<double> works;
    const std::optional<std::size_t> at = readingOf(rate);
    if (!at)
        return std::nullopt;
    for (const ChartRun* run : runs)
        if (*at < run->readings.size() && holds(run->hasWork, *at))
            works.push_back(run->readings[*at].work);
    if (works.empty())
        return std::nullopt;
    return medianOf(works);
}

// One orvane group's estimates. Every pass moves the whole file once (record_size_steps.h), so a
// pass moves the file's megabytes and a record size's four passes four times that; these are
// plain megabytes per second, not the report's credited KB/s.
void estimateDisk(DiskSeries& series, const std::vector<const ChartRun*>& runs, double fileMegabytes)
{
    const std::vector<std::string>& sizes = recordSizeNames();
    const ChartRow& together = chartRecordSizeRow();
    const std::vector<ChartRow>& passes = chartPassRows();
    for (std::size_t step = 0; step < sizes.size() && step < chartRecordSizeCount; ++step) {
        const FigureKind& total = atRecordSize(*together.seconds, sizes[step]);
        series.recordSizes[step] =
            rateOver(spansOf(runs, total), chartPassKindCount * fileMegabytes, false);
        for (std::size_t kind = 0; kind < passes.size() && kind < chartPassKindCount; ++kind) {
            const FigureKind& pass = atRecordSize(*passes[kind].seconds, sizes[step]);
            // The report prints a pass in hundredths of a second; under three of them (the same
            // rule that calls a figure below resolution) the printed step is most of the figure.
            const std::optional<double> printed = medianSeconds(runs, pass);
            const bool coarse = !printed || belowResolution(*printed, printedStep(pass));
            series.passes[kind][step] = rateOver(spansOf(runs, pass), fileMegabytes, coarse);
        }
    }
}

// The runs of one series: an input's build variant, and for orvane one drive and file size.
struct Group {
    std::size_t input = 0;
    Program program = Program::Orvane;
    std::string variant;
    std::string build;
    std::string drive;
    std::string fileMb;
    std::vector<const ChartRun*> runs;
    int entry = -1;
};

std::vector<Group> groupsOf(const std::vector<ChartInput>& inputs)
{
    std::vector<Group> groups;
    std::map<std::tuple<std::size_t, Program, std::string, std::string, std::string>, std::size_t> found;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        for (const ChartRun& kept : inputs[i].runs) {
            const Report& run = *kept.identity;
            const std::optional<Program> program = run.known;
            if (!program)
                continue;
            const bool disk = *program == Program::Orvane;
            const auto key = std::make_tuple(i, *program, variantOf(run), disk ? run.drive : "", disk ? run.fileMb : "");
            auto [at, added] = found.try_emplace(key, groups.size());
            if (added)
                groups.push_back(Group{i, *program, variantOf(run), buildOf(run), run.drive, run.fileMb, {}, -1});
            groups[at->second].runs.push_back(&kept);
        }
    return groups;
}

// One legend entry per orvane group, in the order they came; a veskar group joins the first
// orvane group of its input and variant, or has an entry of its own.
std::vector<std::string> entriesOf(std::vector<Group>& groups, const std::vector<ChartInput>& inputs)
{
    struct Entry {
        std::size_t input = 0;
        std::string disk;    // "orvane-v3 (D, 10 MB)"
        std::string system;  // "veskar-v3"
    };
    std::vector<Entry> entries;
    const auto newEntry = [&](Group& group) {
        group.entry = static_cast<int>(entries.size());
        entries.push_back({group.input, "", ""});
        if (group.program == Program::Orvane)
            entries.back().disk = group.build + " (" + (group.drive.empty() ? "" : group.drive + ", ") + group.fileMb + " MB)";
    };
    for (Group& group : groups) {
        if (group.program == Program::Orvane) {
            if (group.entry < 0)
                newEntry(group);
            continue;
        }
        Group* partner = nullptr;
        for (Group& other : groups)
            if (!partner && other.program == Program::Orvane && other.input == group.input && other.variant == group.variant)
                partner = &other;
        if (partner) {
            if (partner->entry < 0)
                newEntry(*partner);
            group.entry = partner->entry;
        } else {
            newEntry(group);
        }
        entries[static_cast<std::size_t>(group.entry)].system = group.build;
    }
    std::vector<std::string> labels;
    for (const Entry& entry : entries) {
        std::string parts = entry.disk;
        if (!entry.system.empty())
            parts += (parts.empty() ? "" : " + ") + entry.system;
        labels.push_back(fileNameOf(inputs[entry.input].path) + ": " + parts);
    }
    return labels;
}

template <typename Pick>
std::vector<ChartRow> rowsOf(Program program, Pick pick)
{
    std::vector<ChartRow> rows;
    const std::vector<FigureKind>& catalogue = figureCatalogue(program);
    for (const FigureKind& kind : catalogue) {
        if (!kind.isSeconds || !pick(kind))
            continue;
        // veskar's memory rows are drawn in operations per second, the first of their rates.
        rows.push_back(ChartRow{&kind, kind.rates.empty() ? nullptr : kind.rates.front(), titleOf(kind)});
    }
    return rows;
}

// "2026-12-22 17:52" from "2026-12-22T17:52:39"; a start of another shape is shown as it is.
std::string startShown(const std::string& started)
{
    if (started.size() >= 16 && started[10] == 'T')
        return started.substr(0, 10) + " " + started.substr(11, 5);
    return started;
}

}  // namespace

const std::vector<ChartRow>& chartPassRows()
{
    static const std::vector<ChartRow> rows = rowsOf(Program::Orvane, [](const FigureKind& kind) {
        return kind.group == FigureGroup::DiskPass && kind.recordSize == recordSizeNames().front();
    });
    return rows;
}

const ChartRow& chartRecordSizeRow()
{
    static const ChartRow row = [] {
        const std::vector<ChartRow> rows = rowsOf(Program::Orvane, [](const FigureKind& kind) {
            return kind.group == FigureGroup::DiskRecordSize && kind.recordSize == recordSizeNames().front();
        });
        ChartRow together = rows.empty() ? ChartRow{} : rows.front();
        together.title = "All four passes";
        return together;
    }();
    return row;
}

const std::vector<int>& chartRecordSizes()
{
    static const std::vector<int> sizes = [] {
        std::vector<int> list;
        for (const std::string& name : recordSizeNames())
            list.push_back(std::stoi(name));
        return list;
    }();
    return sizes;
}

const std::vector<ChartRow>& chartSystemRows()
{
    static const std::vector<ChartRow> rows = rowsOf(Program::Veskar, [](const FigureKind& kind) {
        return kind.group == FigureGroup::Processor || kind.group == FigureGroup::Memory;
    });
    return rows;
}

const std::vector<const FigureKind*>& chartKindsRead(Program program)
{
    static const std::vector<const FigureKind*> disk = [] {
        std::vector<const FigureKind*> kinds;
        for (const std::string& size : recordSizeNames()) {
            kinds.push_back(&atRecordSize(*chartRecordSizeRow().seconds, size));
            for (const ChartRow& pass : chartPassRows())
                kinds.push_back(&atRecordSize(*pass.seconds, size));
        }
        return kinds;
    }();
    static const std::vector<const FigureKind*> system = [] {
        std::vector<const FigureKind*> kinds;
        for (const ChartRow& row : chartSystemRows()) {
            if (row.rate)
                kinds.push_back(row.rate);
            kinds.push_back(row.seconds);
        }
        return kinds;
    }();
    return program == Program::Orvane ? disk : system;
}

bool drawnOnChart(const Figure& figure)
{
    // A row is drawn at every record size.
    const auto inRow = [&](const FigureKind* kind) { return kind && figure.kind && figure.kind->row == kind->row; };
    for (const ChartRow& row : chartPassRows())
        if (inRow(row.seconds))
            return true;
    if (inRow(chartRecordSizeRow().seconds) || inRow(chartRecordSizeRow().rate))
        return true;
    for (const ChartRow& row : chartSystemRows())
        if (inRow(row.seconds) || inRow(row.rate))
            return true;
    return false;
}

ChartData chartDataFrom(const std::vector<ChartInput>& inputs, const std::string& title)
{
    ChartData data;
    data.title = title;
    std::vector<Group> groups = groupsOf(inputs);
    data.inputLabels = entriesOf(groups, inputs);
    const std::vector<ChartRow>& rows = chartSystemRows();
    for (const Group& group : groups) {
        const ChartInput& input = inputs[group.input];
        if (group.program == Program::Orvane) {
            DiskSeries series;
            series.input = group.entry;
            series.regime = input.diskRegime;
            estimateDisk(series, group.runs, std::strtod(group.fileMb.c_str(), nullptr));
            data.disk.push_back(series);
        } else {
            SystemSeries series;
            series.input = group.entry;
            for (std::size_t row = 0; row < rows.size() && row < chartSystemRowCount; ++row) {
                const std::optional<double> work = rows[row].rate ? medianWork(group.runs, *rows[row].rate) : std::nullopt;
                if (work)
                    series.rates[row] = rateOver(spansOf(group.runs, *rows[row].rate), *work, false);
                // Over runs enough for an interval the interval tells how far to trust the
                // figure, however few ticks its span was; one run is judged by its ticks.
                const bool estimated = series.rates[row] && series.rates[row]->hasInterval();
                series.regimes[row] =
                    figureRegime(rows[row].seconds,
                                 estimated ? std::nullopt : medianSeconds(group.runs, *rows[row].seconds), "",
                                 input.arrayRegime);
            }
            data.system.push_back(series);
        }
    }
    return data;
}

std::string defaultChartTitle(const std::vector<ChartInput>& inputs)
{
    if (inputs.size() == 1 && !inputs.front().host.empty()) {
        const ChartInput& run = inputs.front();
        std::string title = run.host + ": ";
        if (run.repeat > 0)
            title += std::to_string(run.repeat) + (run.repeat == 1 ? " run" : " runs") + " of each build";
        else
            title += "benchmark results";
        if (!run.started.empty())
            title += ", " + startShown(run.started);
        return title;
    }
    return inputs.size() == 1 ? "Benchmark results: " + (inputs.front().path == "-" ? "standard input" : inputs.front().path)
                              : "Benchmark results of " + std::to_string(inputs.size()) + " inputs";
}
