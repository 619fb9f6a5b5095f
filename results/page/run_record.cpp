// One pass of the JSON parser over the file: each run, once complete, is brought down to its
// figures' values and dropped before the next is read.
#include "results/page/run_record.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

#include "results/report/document_members.h"
#include "results/report/figure_catalogue.h"

namespace {

// At most this many failure messages a build shows; the count says how many there were.
constexpr std::size_t shownFailures = 20;

// Unlike a JSON dump, this gives empty text for null, booleans, lists and objects. Numbers become
// text, so a record size written as 4096 and one written as "4096" give the same key.
std::string textOf(const JsonValue& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer() || value.is_number_unsigned())
        return std::to_string(value.get<long long>());
    if (value.is_number())
        return value.dump();
    return "";
}

// The fallback covers an absent member, null and text alike; callers choose it so that a missing
// value can be told apart or adds nothing.
double numberOf(const JsonValue& value, double otherwise)
{
    return value.is_number() ? value.get<double>() : otherwise;
}

using FigureKeyText = std::tuple<std::string, std::string, std::string, std::string>;

// The state kept from one run to the next during the parse. The maps hold positions in the
// record's vectors, not pointers, because those vectors grow and may move their elements.
struct Gathering {
    RunRecord& record;
    // Keyed by build, figure, record size and unit, the same four parts that valuesOf compares.
    std::map<FigureKeyText, std::size_t> valuesAt;
    std::map<std::string, std::size_t> buildAt;
};

// Adds one complete run to its build's totals and its figures to their value lists. Nothing of the
// JSON is kept, so the parser can drop the run afterwards.
void takeRun(Gathering& gathering, const JsonValue& run)
{
    // A run that names no build is filed under its program's name, and its figures use the same
    // name.
    const std::string build = textOf(memberOf(run, "build")).empty() ? textOf(memberOf(run, "program"))
                                                                   : textOf(memberOf(run, "build"));
    // The position is stored before the element exists: with 2 builds so far, a new name maps to 2
    // and the push_back below fills that place. The two steps must stay together.
    auto [at, added] = gathering.buildAt.try_emplace(build, gathering.record.builds.size());
    if (added)
        gathering.record.builds.push_back({build, textOf(memberOf(run, "program")), 0, 0, 0.0, "", {}, {}});
    // Taken after the push_back, which could have moved the elements and left an earlier reference
    // dangling.
    BuildRuns& runs = gathering.record.builds[at->second];
    ++runs.runs;
    if (runs.fileMb.empty())
        runs.fileMb = textOf(memberOf(run, "file_mb"));
    const double wall = numberOf(memberOf(run, "wall_seconds"), 0.0);
    // A missing, zero or negative time adds nothing, so one odd run cannot lower the total.
    if (std::isfinite(wall) && wall > 0)
        runs.wallSeconds += wall;
    const JsonValue& status = memberOf(run, "status");
    // Only a numeric status other than 0 is a failure; a run without a status counts as
    // successful.
    const bool failed = status.is_number() && status.get<double>() != 0;
    const JsonValue& inputs = memberOf(run, "block_inputs");
    const JsonValue& outputs = memberOf(run, "block_outputs");
    // Recorded before the return for failed runs, so blocks has one entry per run, failed ones
    // included.
    runs.blocks.push_back({failed, inputs.is_number_integer() ? inputs.get<long long>() : -1,
                           outputs.is_number_integer() ? outputs.get<long long>() : -1});
    if (failed) {
        ++runs.failed;
        // The message is dropped once the cap is reached, but the count above goes on. A failed
        // run then returns, so it gives no figure values.
        if (runs.failures.size() < shownFailures)
            runs.failures.push_back(textOf(memberOf(run, "message")));
        return;
    }
    const JsonValue& figures = memberOf(run, "figures");
    if (!figures.is_array())
        return;
    for (const JsonValue& figure : figures) {
        const JsonValue& value = memberOf(figure, "value");
        // Text such as "n/a" is passed over, so a figure's list can be shorter than the number of
        // runs.
        if (!value.is_number())
            continue;
        FigureKeyText key{build, textOf(memberOf(figure, "figure")), textOf(memberOf(figure, "record_size")),
                          textOf(memberOf(figure, "unit"))};
        auto [place, isNew] = gathering.valuesAt.try_emplace(key, gathering.record.values.size());
        if (isNew)
            gathering.record.values.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key), {}});
        gathering.record.values[place->second].values.push_back(value.get<double>());
    }
}

// Compares with what estimatorName gives for each estimator, so no second list of spellings has to
// be kept in step. An unknown name gives no estimator.
std::optional<Estimator> estimatorNamed(const std::string& name)
{
    for (const Estimator estimator : {Estimator::Median, Estimator::MeanTicks, Estimator::Bound})
        if (estimatorName(estimator) == name)
            return estimator;
    return std::nullopt;
}

// The statistics entries as run's summary had them before it wrote them.
void rebuildStatistics(RunRecord& record)
{
    const JsonValue& statistics = memberOf(record.document, "statistics");
    for (const JsonValue& entry : statistics) {
        FigureSummary figure;
        figure.build = textOf(memberOf(entry, "build"));
        figure.program = textOf(memberOf(entry, "program"));
        figure.figure = textOf(memberOf(entry, "figure"));
        figure.recordSize = textOf(memberOf(entry, "record_size"));
        figure.unit = textOf(memberOf(entry, "unit"));
        figure.n = static_cast<int>(numberOf(memberOf(entry, "n"), 0));
        figure.missing = static_cast<int>(numberOf(memberOf(entry, "missing"), 0));
        // Stands for a statistic that is absent or null, which a default of 0 would make look like
        // a measured value.
        const double nan = std::nan("");
        figure.median = numberOf(memberOf(entry, "median"), nan);
        figure.lowerQuartile = numberOf(memberOf(entry, "lower_quartile"), nan);
        figure.upperQuartile = numberOf(memberOf(entry, "upper_quartile"), nan);
        figure.minimum = numberOf(memberOf(entry, "minimum"), nan);
        figure.maximum = numberOf(memberOf(entry, "maximum"), nan);
        figure.regime = textOf(memberOf(entry, "regime"));
        if (const std::optional<Program> program = programNamed(figure.program))
            figure.kind = findFigureKind(*program, figure.figure, figure.recordSize, figure.unit);
        // Added before the estimate is looked at, so a figure with an unknown estimator or kind
        // still has its statistics, just no entry in estimates.
        record.figures.push_back(figure);
        const std::optional<Estimator> estimator = estimatorNamed(textOf(memberOf(entry, "estimator")));
        if (!estimator || figure.kind == nullptr)
            continue;
        Estimate value;
        value.estimator = *estimator;
        // A file that names an estimator but gives no estimate falls back on the median.
        value.estimate = numberOf(memberOf(entry, "estimate"), figure.median);
        value.ciLow = numberOf(memberOf(entry, "ci_low"), nan);
        // A null upper end is an interval that reaches no limit.
        value.ciHigh = numberOf(memberOf(entry, "ci_high"), INFINITY);
        value.ticksPerRun = numberOf(memberOf(entry, "ticks_per_run"), nan);
        // The runs the estimate counts (a rate's n/a among them), as the summary's n shows them;
        // a file written before it was kept gives none, and n is the printed values'.
        const double runs = numberOf(memberOf(entry, member::estimateRuns), 0.0);
        value.runs = runs >= 1 ? static_cast<std::size_t>(runs) : 0;
        value.heavyTail = memberOf(entry, "heavy_tail").is_boolean() && memberOf(entry, "heavy_tail").get<bool>();
        value.equalReadings =
            memberOf(entry, "equal_readings").is_boolean() && memberOf(entry, "equal_readings").get<bool>();
        record.estimates.push_back({figure.build, figure.kind, *estimator != Estimator::Bound, value, 0.0});
    }
}

}  // namespace

// Returns a reference into object, or to one static null that outlives the call, so the result can
// be passed straight to another memberOf. The object must outlive the reference. find is used
// because indexing a const object with a missing key is undefined.
const JsonValue& memberOf(const JsonValue& object, const char* key)
{
    static const JsonValue none;
    if (!object.is_object())
        return none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

bool readRunRecord(const std::string& path, const std::string& text, RunRecord& record, std::string& problem)
{
    // Clears whatever the caller's record held, so nothing is added to earlier data. After a
    // failure it may still hold runs gathered before the problem was found.
    record = RunRecord{};
    record.path = path;
    Gathering gathering{record, {}, {}};
    bool inRuns = false;
    const JsonValue::parser_callback_t keep = [&](int depth, nlohmann::detail::parse_event_t event, JsonValue& parsed) {
        using Event = nlohmann::detail::parse_event_t;
        // Depth 1 is a key of the outermost object, so a "runs" nested deeper does not switch this
        // on, and the next top-level key switches it off.
        if (depth == 1 && event == Event::key)
            inRuns = parsed == "runs";
        // Depth 2 is an object directly inside the list; a run's figures lie deeper and are kept
        // until the whole run ends here. Returning false discards the run, which keeps memory
        // down. The inRuns test spares the entries of "statistics", which end at the same depth.
        if (inRuns && depth == 2 && event == Event::object_end) {
            takeRun(gathering, parsed);
            return false;
        }
        if (inRuns && depth == 1 && event == Event::array_end)
            return false;
        return true;
    };
    // With exceptions turned off, a syntax error gives a discarded value, which the test below
    // turns into a problem text.
    record.document = JsonValue::parse(text, keep, false);
    if (record.document.is_discarded() || !record.document.is_object()) {
        problem = "is no results file of benchlog run (no JSON document of benchlog)";
        return false;
    }
    if (textOf(memberOf(record.document, "format")) != "benchlog" || !memberOf(record.document, "statistics").is_array()) {
        problem = "is no results file of benchlog run (it has no \"statistics\")";
        return false;
    }
    rebuildStatistics(record);
    return true;
}

// A linear search over all four parts of the key. The pointer refers into record.values and is
// valid only while that vector is unchanged.
const FigureValues* valuesOf(const RunRecord& record, const FigureSummary& figure)
{
    for (const FigureValues& values : record.values)
        if (values.build == figure.build && values.figure == figure.figure && values.recordSize == figure.recordSize &&
            values.unit == figure.unit)
            return &values;
    return nullptr;
}
