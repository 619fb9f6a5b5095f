// Written and read here only, so the two ends of the format stay one. A reader refuses what it
// cannot trust rather than judge by part of it: a band whose limits are not numbers, or do not
// hold their median, makes the whole reference unusable.
#include "results/analysis/fleet_reference.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "results/formats/json.h"

namespace {

// A missing or null field succeeds with empty text, the same form an unknown fact has in
// FleetClass; only a value of another type, such as a bare number, fails.
bool textField(const JsonValue& object, const char* key, std::string& text)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        // The caller's string is emptied, not left alone, so no earlier value can pass for this
        // field's.
        text.clear();
        return true;
    }
    if (!found->is_string())
        return false;
    text = found->get<std::string>();
    return true;
}

// Stricter than textField: a missing or null number fails, since a band without one of its limits
// cannot judge anything.
bool numberField(const JsonValue& object, const char* key, double& number)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return false;
    number = found->get<double>();
    return std::isfinite(number);
}

}  // namespace

// The key names must stay the same as those readReference passes to textField. Values are written
// as the text FleetClass holds, the processor count included, because the reader refuses a number
// there; an unknown fact goes out as "" and comes back equal.
JsonValue classJson(const FleetClass& key)
{
    return {{"program", key.program},
            {"build", key.build},
            {"flags", key.flags},
            {"file_mb", key.fileMb},
            {"processor", key.machine.processor},
            {"logical_processors", key.machine.logicalProcessors},
            {"memory", key.machine.memory},
            {"caches", key.machine.caches},
            {"file_system", key.machine.fileSystem}};
}

namespace {

// An empty array means that no figure of the class rests on enough nodes; referenceText then
// leaves the class out.
JsonValue referenceFigures(const ClassReport& report)
{
    JsonValue figures = JsonValue::array();
    for (const ClassFigure& figure : report.figures) {
        if (!figure.band.judged || figure.band.nodes < leastNodesToJudge)
            continue;
        figures.push_back({{"figure", figureName(figure.name)},
                           {"record_size", jsonRecordSize(figureRecordSize(figure.name))},
                           {"unit", figureUnit(figure.name)},
                           {"median", figure.band.centre},
                           {"band_low", figure.band.low},
                           {"band_high", figure.band.high},
                           {"nodes", figure.band.nodes}});
    }
    return figures;
}

// Applies the same filter as referenceFigures, so a band that would not be written cannot stop the
// reference. Change both conditions together. The pointer leads into the report and lives only as
// long as it.
const ClassFigure* unwritableBand(const ClassReport& report)
{
    for (const ClassFigure& figure : report.figures)
        if (figure.band.judged && figure.band.nodes >= leastNodesToJudge &&
            !(std::isfinite(figure.band.low) && std::isfinite(figure.band.high) && std::isfinite(figure.band.centre)))
            return &figure;
    return nullptr;
}

}  // namespace

// The text is set only on success. Descriptions are appended to leftOut without clearing it, and
// those added before a failure stay there.
bool referenceText(const FleetJudgement& judgement, const FleetRule& rule, std::string& text,
                   std::vector<std::string>& leftOut, std::string& problem)
{
    JsonValue classes = JsonValue::array();
    for (const ClassReport& report : judgement.classes) {
        // JSON has no infinity or NaN: the library would write null, which numberField refuses on
        // reading. One such band therefore fails the whole text before anything is written.
        if (const ClassFigure* figure = unwritableBand(report)) {
            problem = "the band of " + figureName(figure->name) + " in the class " + classDescription(report.key) +
                      " is not a finite number (the threshold or the figures reach the doubles' end)";
            return false;
        }
        JsonValue figures = referenceFigures(report);
        if (figures.empty()) {
            // A class with an empty figure list must not be written, since readReference rejects
            // the whole document for it.
            leftOut.push_back(classDescription(report.key));
            continue;
        }
        classes.push_back({{"class", classJson(report.key)},
                           {"nodes", report.members.size()},
                           {"figures", figures}});
    }
    if (classes.empty()) {
        problem = "no class has a figure that " + std::to_string(leastNodesToJudge) +
                  " nodes or more gave: a reference needs a fleet to take its band from";
        return false;
    }
    const JsonValue document = {{"format", referenceFormatName},
                                {"version", referenceFormatVersion},
                                {"generator", "benchlog fleet"},
                                {"threshold_percent", rule.thresholdPercent},
                                {"spread_mads", rule.spreadMads},
                                {"classes", classes}};
    // The replace handler turns bytes that are not valid UTF-8, as a processor name or a flag
    // could hold, into the replacement character; the default handler would throw.
    text = document.dump(1, ' ', false, JsonValue::error_handler_t::replace) + "\n";
    return true;
}

// On failure, the classes accepted before the bad entry remain in the list, so use it only when
// the result is true. An empty "classes" array is accepted and gives an empty list.
bool readReference(const std::string& text, std::vector<ReferenceClass>& classes, std::string& problem)
{
    classes.clear();
    // With exceptions turned off, damaged text yields a discarded value, which the next check
    // catches.
    const JsonValue document = JsonValue::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        problem = "not JSON, or damaged";
        return false;
    }
    const auto format = document.find("format");
    if (format == document.end() || *format != referenceFormatName) {
        problem = "not a fleet reference (its \"format\" is not \"benchlog fleet reference\")";
        return false;
    }
    const auto version = document.find("version");
    // The integer test comes first because the library compares numbers across types: 2.0 would
    // equal 2.
    if (version == document.end() || !version->is_number_integer() || *version != referenceFormatVersion) {
        problem = "a fleet reference of another version (this benchlog reads version " +
                  std::to_string(referenceFormatVersion) + ")";
        return false;
    }
    const auto list = document.find("classes");
    if (list == document.end() || !list->is_array()) {
        problem = "a fleet reference without \"classes\"";
        return false;
    }
    for (const JsonValue& entry : *list) {
        // Counts from one. An entry is either accepted or ends the reading, so with one class
        // accepted the next is "class 2", its true place in the array.
        const std::string where = "class " + std::to_string(classes.size() + 1);
        // The order matters: the constant operator[] must not be used on a key that is absent, so
        // contains has to come before it.
        if (!entry.is_object() || !entry.contains("class") || !entry["class"].is_object() ||
            !entry.contains("figures") || !entry["figures"].is_array()) {
            problem = where + ": no \"class\" object or \"figures\" list";
            return false;
        }
        ReferenceClass reference;
        const JsonValue& key = entry["class"];
        FleetClass& fleetClass = reference.key;
        if (!textField(key, "program", fleetClass.program) || !textField(key, "build", fleetClass.build) ||
            !textField(key, "flags", fleetClass.flags) || !textField(key, "file_mb", fleetClass.fileMb) ||
            !textField(key, "processor", fleetClass.machine.processor) ||
            !textField(key, "logical_processors", fleetClass.machine.logicalProcessors) ||
            !textField(key, "memory", fleetClass.machine.memory) ||
            !textField(key, "caches", fleetClass.machine.caches) ||
            !textField(key, "file_system", fleetClass.machine.fileSystem)) {
            problem = where + ": a field of \"class\" is not text";
            return false;
        }
        // The whole key is compared, so classes that differ only in flags or file system are both
        // kept; two equal keys would leave it open which band applies.
        if (std::any_of(classes.begin(), classes.end(),
                        [&](const ReferenceClass& other) { return other.key == fleetClass; })) {
            problem = where + " (" + classDescription(fleetClass) + "): the class is given twice";
            return false;
        }
        // The count is optional and stays 0 when absent or not an integer.
        if (entry.contains("nodes") && entry["nodes"].is_number_integer())
            reference.nodes = entry["nodes"].get<int>();
        if (entry["figures"].empty()) {
            problem = where + " (" + classDescription(fleetClass) + "): no figures, so it judges nothing";
            return false;
        }
        // A program name that is not recognised is no error: its figures are then kept under the
        // names given, without a catalogue entry.
        const std::optional<Program> program = programNamed(fleetClass.program);
        for (const JsonValue& figure : entry["figures"]) {
            const std::string at = where + ", figure " + std::to_string(reference.figures.size() + 1);
            InventedFigure name;
            ReferenceBand band;
            if (!figure.is_object() || !textField(figure, "figure", name.name) ||
                !textField(figure, "unit", name.unit)) {
                problem = at + ": no \"figure\" or \"unit\" text";
                return false;
            }
            // Both forms end as the same text, so 4096 and "4096" name one figure. An absent or
            // null size leaves it empty, meaning the figure has none.
            if (figure.contains("record_size") && figure["record_size"].is_number_integer())
                name.recordSize = std::to_string(figure["record_size"].get<long long>());
            else if (figure.contains("record_size") && figure["record_size"].is_string())
                name.recordSize = figure["record_size"].get<std::string>();
            // The limits are compared only once all three numbers are read. Equality passes: a
            // median of 100 fits a band of 95 to 105 or of 100 to 100, but not one of 101 to 105.
            if (!numberField(figure, "median", band.centre) || !numberField(figure, "band_low", band.low) ||
                !numberField(figure, "band_high", band.high) || band.low > band.centre || band.centre > band.high) {
                problem = at + " (" + name.name + "): \"median\", \"band_low\" and \"band_high\" must be numbers, "
                          "the median within the band";
                return false;
            }
            // Resolved through the catalogue before the duplicate check, so that a known figure is
            // compared by its entry and an invented one by its name, record size and unit.
            const FleetFigure key = fleetFigure(
                program ? findFigureKind(*program, name.name, name.recordSize, name.unit) : nullptr, name.name,
                name.recordSize, name.unit);
            if (std::any_of(reference.figures.begin(), reference.figures.end(),
                            [&](const auto& other) { return other.first == key; })) {
                problem = at + " (" + name.name + (name.recordSize.empty() ? "" : " " + name.recordSize) + ", " +
                          name.unit + "): the figure is given twice";
                return false;
            }
            reference.figures.emplace_back(key, band);
        }
        classes.push_back(std::move(reference));
    }
    return true;
}
