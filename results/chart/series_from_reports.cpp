// Grouping runs into chart series and condensing each figure over its repetitions.
#include "results/chart/series_from_reports.h"

#include <cmath>
#include <map>
#include <tuple>

#include "results/analysis/regime.h"
#include "results/analysis/statistics.h"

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
    const std::string& source = run.source;
    const bool namesBuild =
        source == run.program ||
        (source.rfind(run.program + "-", 0) == 0 && source.find_first_of("/\\.") == std::string::npos);
    return namesBuild ? source : run.program;
}

// A build's variant, which orvane and veskar builds of one variant share: "" for the baseline,
// "v3" for orvane-v3 and veskar-v3.
std::string variantOf(const Report& run)
{
    const std::string build = buildOf(run);
    return build.size() > run.program.size() ? build.substr(run.program.size() + 1) : "";
}

bool isFigure(const Figure& figure, const FigureKind& kind, const std::string& recordSize)
{
    return figure.name == kind.name && figure.unit == kind.unit && figure.recordSize == recordSize;
}

// The values of one figure over a group's runs, n/a left out.
std::vector<double> valuesOf(const std::vector<const Report*>& runs, const FigureKind& kind,
                             const std::string& recordSize = "")
{
    std::vector<double> values;
    for (const Report* run : runs)
        for (const Figure& figure : run->figures)
            if (isFigure(figure, kind, recordSize))
                if (const auto value = figureValue(figure))
                    values.push_back(*value);
    return values;
}

// The step of the printed seconds: 0.01 s for two decimals.
double printedStep(const FigureKind& seconds)
{
    return std::pow(10.0, -seconds.decimals);
}

// Seconds become megabytes per second; spans of 0 s have no rate and are left out of the range.
// None when the median span is 0: below the clock's resolution.
std::optional<RateRange> diskRate(std::vector<double> seconds, double fileMegabytes, double step)
{
    if (seconds.empty() || medianOf(seconds) <= 0.0)
        return std::nullopt;
    const double median = medianOf(seconds);
    std::erase_if(seconds, [](double value) { return value <= 0.0; });
    return RateRange{fileMegabytes / median, fileMegabytes / maximumOf(seconds), fileMegabytes / minimumOf(seconds),
                     belowResolution(median, step)};
}

std::optional<RateRange> plainRate(const std::vector<double>& rates)
{
    if (rates.empty())
        return std::nullopt;
    return RateRange{medianOf(rates), minimumOf(rates), maximumOf(rates)};
}

std::optional<double> medianSeconds(const std::vector<const Report*>& runs, const FigureKind& seconds)
{
    const std::vector<double> values = valuesOf(runs, seconds);
    if (values.empty())
        return std::nullopt;
    return medianOf(values);
}

// The runs of one series: an input's build variant, and for orvane one drive and file size.
struct Group {
    std::size_t input = 0;
    Program program = Program::Orvane;
    std::string variant;
    std::string build;
    std::string drive;
    std::string fileMb;
    std::vector<const Report*> runs;
    int entry = -1;
};

std::vector<Group> groupsOf(const std::vector<ChartInput>& inputs)
{
    std::vector<Group> groups;
    std::map<std::tuple<std::size_t, Program, std::string, std::string, std::string>, std::size_t> found;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        for (const Report& run : inputs[i].runs) {
            const std::optional<Program> program = programNamed(run.program);
            if (!program)
                continue;
            const bool disk = *program == Program::Orvane;
            const auto key = std::make_tuple(i, *program, variantOf(run), disk ? run.drive : "", disk ? run.fileMb : "");
            auto [at, added] = found.try_emplace(key, groups.size());
            if (added)
                groups.push_back(Group{i, *program, variantOf(run), buildOf(run), run.drive, run.fileMb, {}, -1});
            groups[at->second].runs.push_back(&run);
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
        if (!kind.lowerIsBetter || !pick(kind))
            continue;
        ChartRow row{&kind, nullptr, titleOf(kind)};
        if (program == Program::Veskar)
            for (const FigureKind& rate : catalogue)
                if (!row.rate && rate.secondsName == kind.name && rate.group == kind.group)
                    row.rate = &rate;
        rows.push_back(row);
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

bool drawnOnChart(const Figure& figure)
{
    const auto inRow = [&](const FigureKind* kind) {
        return kind && figure.name == kind->name && figure.unit == kind->unit;
    };
    for (const ChartRow& row : chartPassRows())
        if (inRow(row.seconds))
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
    const std::vector<ChartRow>& passes = chartPassRows();
    const std::vector<ChartRow>& rows = chartSystemRows();
    for (const Group& group : groups) {
        const ChartInput& input = inputs[group.input];
        if (group.program == Program::Orvane) {
            const double fileMegabytes = std::strtod(group.fileMb.c_str(), nullptr);
            DiskSeries series;
            series.input = group.entry;
            series.regime = input.diskRegime;
            for (std::size_t kind = 0; kind < passes.size() && kind < chartPassKindCount; ++kind)
                for (std::size_t step = 0; step < recordSizeNames().size() && step < chartRecordSizeCount; ++step)
                    series.rates[kind][step] = diskRate(valuesOf(group.runs, *passes[kind].seconds, recordSizeNames()[step]),
                                                        fileMegabytes, printedStep(*passes[kind].seconds));
            data.disk.push_back(series);
        } else {
            SystemSeries series;
            series.input = group.entry;
            for (std::size_t row = 0; row < rows.size() && row < chartSystemRowCount; ++row) {
                if (rows[row].rate)
                    series.rates[row] = plainRate(valuesOf(group.runs, *rows[row].rate));
                series.regimes[row] = figureRegime(std::string(programName(Program::Veskar)), rows[row].seconds->name,
                                                   medianSeconds(group.runs, *rows[row].seconds), "", input.arrayRegime);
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
