// Grouping runs into chart series and condensing each figure over its repetitions.
#include "results/chart/series_from_reports.h"

#include <map>
#include <tuple>

#include <nlohmann/json.hpp>

#include "results/analysis/regime.h"
#include "results/analysis/statistics.h"

namespace {

const char* const passFigures[chartPassKindCount] = {"seq_write", "seq_read", "rand_write", "rand_read"};
const char* const systemFigures[chartSystemRowCount] = {"null_loop",     "integer",    "multiply",         "floating_point",
                                                        "create_arrays", "copy_array", "random_copy_array"};

std::string fileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The values of one figure over a group's runs, n/a left out.
std::vector<double> valuesOf(const std::vector<const Report*>& runs, const std::string& name,
                             const std::string& recordSize, const std::string& unit)
{
    std::vector<double> values;
    for (const Report* run : runs)
        for (const Figure& figure : run->figures)
            if (figure.name == name && figure.recordSize == recordSize && figure.unit == unit)
                if (const auto value = figureValue(figure))
                    values.push_back(*value);
    return values;
}

// Seconds become megabytes per second; spans of 0 s have no rate and are left out of the range.
// None when the median span is 0: below the clock's resolution.
std::optional<RateRange> diskRate(std::vector<double> seconds, double fileMegabytes)
{
    if (seconds.empty() || medianOf(seconds) <= 0.0)
        return std::nullopt;
    const double median = medianOf(seconds);
    std::erase_if(seconds, [](double value) { return value <= 0.0; });
    return RateRange{fileMegabytes / median, fileMegabytes / maximumOf(seconds), fileMegabytes / minimumOf(seconds),
                     belowResolution(median, orvanePrintedStep)};
}

std::optional<RateRange> plainRate(const std::vector<double>& rates)
{
    if (rates.empty())
        return std::nullopt;
    return RateRange{medianOf(rates), minimumOf(rates), maximumOf(rates)};
}

std::optional<double> medianSeconds(const std::vector<const Report*>& runs, const std::string& name)
{
    const std::vector<double> seconds = valuesOf(runs, name, "", "s");
    if (seconds.empty())
        return std::nullopt;
    return medianOf(seconds);
}

// A build's variant: "" for the baseline, "v3" for orvane-v3.
std::string variantOf(const Report& run)
{
    const std::size_t dash = run.source.find('-');
    if ((run.source.rfind("orvane", 0) == 0 || run.source.rfind("veskar", 0) == 0) && dash == 6)
        return run.source.substr(7);
    return "";
}

struct SeriesKey {
    std::size_t input;
    std::string variant;
    std::string driveAndSize;  // orvane only
    bool operator<(const SeriesKey& other) const
    {
        return std::tie(input, variant, driveAndSize) < std::tie(other.input, other.variant, other.driveAndSize);
    }
};

}  // namespace

void readRunExtras(const std::string& text, ChartInput& input)
{
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object())
        return;
    const auto text_at = [&](const nlohmann::json& object, const char* key) {
        const auto found = object.find(key);
        return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    input.started = text_at(document, "started");
    if (const auto repeat = document.find("repeat"); repeat != document.end() && repeat->is_number_integer())
        input.repeat = repeat->get<int>();
    if (const auto machine = document.find("machine"); machine != document.end() && machine->is_object())
        input.host = text_at(*machine, "host");
    if (const auto regimes = document.find("regimes"); regimes != document.end() && regimes->is_object()) {
        input.diskRegime = text_at(*regimes, "orvane");
        input.arrayRegime = text_at(*regimes, "veskar_memory");
    }
}

ChartData chartDataFrom(const std::vector<ChartInput>& inputs, const std::string& title)
{
    ChartData data;
    data.title = title;
    std::map<SeriesKey, std::vector<const Report*>> diskGroups;
    std::map<SeriesKey, std::vector<const Report*>> systemGroups;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        for (const Report& run : inputs[i].runs) {
            if (run.program == "orvane")
                diskGroups[{i, variantOf(run), run.drive + " " + run.fileMb + " MB"}].push_back(&run);
            else
                systemGroups[{i, variantOf(run), ""}].push_back(&run);
        }

    // One legend entry per input and variant, and per drive and size for orvane; a veskar group
    // joins the entry of its input and variant where orvane made one.
    std::map<SeriesKey, int> entries;
    const auto labelOf = [&](const SeriesKey& key) {
        const ChartInput& input = inputs[key.input];
        std::string label = input.host.empty() ? fileNameOf(input.path) : input.host;
        if (!key.variant.empty())
            label += " " + key.variant;
        if (!key.driveAndSize.empty())
            label += ", drive " + key.driveAndSize;
        return label;
    };
    for (const auto& [key, runs] : diskGroups) {
        entries[key] = static_cast<int>(data.inputLabels.size());
        data.inputLabels.push_back(labelOf(key));
        const double fileMegabytes = std::strtod(runs.front()->fileMb.c_str(), nullptr);
        DiskSeries series;
        series.input = entries[key];
        series.regime = inputs[key.input].diskRegime;
        for (int kind = 0; kind < chartPassKindCount; ++kind)
            for (int step = 0; step < chartRecordSizeCount; ++step)
                series.rates[kind][step] = diskRate(
                    valuesOf(runs, passFigures[kind], std::to_string(chartRecordSizes[step]), "s"), fileMegabytes);
        data.disk.push_back(series);
    }
    for (const auto& [key, runs] : systemGroups) {
        int entry = -1;
        for (const auto& [diskKey, index] : entries)
            if (diskKey.input == key.input && diskKey.variant == key.variant && entry < 0)
                entry = index;
        if (entry < 0) {
            entry = static_cast<int>(data.inputLabels.size());
            entries[key] = entry;
            data.inputLabels.push_back(labelOf(key));
        }
        SystemSeries series;
        series.input = entry;
        for (int row = 0; row < chartSystemRowCount; ++row) {
            series.rates[row] = plainRate(valuesOf(runs, systemFigures[row], "", "op/s"));
            series.regimes[row] = figureRegime("veskar", systemFigures[row], medianSeconds(runs, systemFigures[row]), "",
                                               inputs[key.input].arrayRegime);
        }
        data.system.push_back(series);
    }
    return data;
}
