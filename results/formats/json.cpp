// Numbers are numbers in the JSON, and "n/a" is null; the printed text goes along as well, since
// a double does not say how many decimals the report showed ("1.50" reads as 1.5). A document
// without it, e.g. written by hand, gets the writers' decimals back from the unit.
#include "results/formats/json.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace {

using json = JsonValue;

json numberOrNull(const std::string& text)
{
    if (text.empty())
        return nullptr;
    long long whole = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, whole);
    if (error == std::errc() && stop == end)
        return whole;
    return std::strtod(text.c_str(), nullptr);
}

json textOrNull(const std::string& text)
{
    return text.empty() ? json(nullptr) : json(text);
}

bool optionalText(const json& object, const char* key, std::string& target, std::string& problem)
{
    const auto found = object.find(key);
    target.clear();
    if (found == object.end() || found->is_null())
        return true;
    if (found->is_string()) {
        target = found->get<std::string>();
        return true;
    }
    if (found->is_number_integer()) {
        target = std::to_string(found->get<long long>());
        return true;
    }
    problem = std::string("\"") + key + "\" is neither text nor a whole number";
    return false;
}

bool requiredText(const json& object, const char* key, std::string& target, std::string& problem)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        problem = std::string("\"") + key + "\" is missing or not text";
        return false;
    }
    target = found->get<std::string>();
    return true;
}

// As the reports print numbers: an optional minus, digits, and decimals after a point. Nothing
// else (strtod alone would take leading blanks and line ends, "inf" and hexadecimal), so that
// the text can go into a CSV row as it is.
bool isNumberText(const std::string& text)
{
    std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t digitsStart = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
    if (at == digitsStart)
        return false;
    if (at < text.size() && text[at] == '.') {
        const std::size_t decimalsStart = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        if (at == decimalsStart)
            return false;
    }
    return at == text.size();
}

std::optional<Figure> figureFromJson(const json& object, const std::string& program, std::string& problem)
{
    if (!object.is_object()) {
        problem = "a figure is not an object";
        return std::nullopt;
    }
    Figure figure;
    if (!requiredText(object, "figure", figure.name, problem) || !requiredText(object, "unit", figure.unit, problem) ||
        !optionalText(object, "record_size", figure.recordSize, problem))
        return std::nullopt;
    const auto printed = object.find("printed");
    const auto value = object.find("value");
    if (printed != object.end() && printed->is_string()) {
        figure.printed = printed->get<std::string>();
        if (figure.printed == "n/a")
            figure.printed.clear();
        else if (!isNumberText(figure.printed)) {
            problem = "figure " + figure.name + ": \"printed\" is not a number";
            return std::nullopt;
        }
    } else if (value != object.end() && value->is_number()) {
        figure.printed = printedText(program, figure.unit, value->get<double>());
    } else if (value == object.end() || !value->is_null()) {
        problem = "figure " + figure.name + ": \"value\" is missing or not a number";
        return std::nullopt;
    }
    return figure;
}

}  // namespace

std::string printedText(const std::string& program, const std::string& unit, double value)
{
    const int decimals = unit != "s" ? 0 : program == "orvane" ? 2 : 3;
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

json figureToJson(const Figure& figure)
{
    json object = json::object();
    object["figure"] = figure.name;
    object["record_size"] = numberOrNull(figure.recordSize);
    object["value"] = numberOrNull(figure.printed);
    object["printed"] = figure.printed.empty() ? std::string("n/a") : figure.printed;
    object["unit"] = figure.unit;
    return object;
}

json runToJson(const Report& run)
{
    json object = json::object();
    object["program"] = run.program;
    object["source"] = run.source;
    object["block"] = run.block;
    object["line"] = run.line;
    object["started"] = textOrNull(run.started);
    object["drive"] = textOrNull(run.drive);
    object["file_mb"] = numberOrNull(run.fileMb);
    json figures = json::array();
    for (const Figure& figure : run.figures)
        figures.push_back(figureToJson(figure));
    object["figures"] = std::move(figures);
    return object;
}

void appendJsonOpening(std::string& out)
{
    out += "{\"format\": \"";
    out += jsonFormatName;
    out += "\", \"version\": " + std::to_string(jsonFormatVersion) + ", \"runs\": [\n";
}

void appendJsonRun(std::string& out, const Report& run, bool first)
{
    if (!first)
        out += ",\n";
    // A drive letter or path in a legacy code page is no valid UTF-8; it is shown with the
    // replacement character rather than failing the whole document.
    out += runToJson(run).dump(-1, ' ', false, json::error_handler_t::replace);
}

void appendJsonClosing(std::string& out)
{
    out += "\n]}\n";
}

bool isFailedRun(const json& object)
{
    const auto status = object.find("status");
    if (status == object.end() || status->is_null())
        return false;
    return !(status->is_number() && status->get<double>() == 0.0);
}

std::optional<Report> runFromJson(const json& object, std::string& problem)
{
    if (!object.is_object()) {
        problem = "not an object";
        return std::nullopt;
    }
    Report run;
    if (!requiredText(object, "program", run.program, problem) || !requiredText(object, "source", run.source, problem) ||
        !optionalText(object, "started", run.started, problem) || !optionalText(object, "drive", run.drive, problem) ||
        !optionalText(object, "file_mb", run.fileMb, problem) || !optionalText(object, "build", run.build, problem))
        return std::nullopt;
    const auto block = object.find("block");
    const auto line = object.find("line");
    if (block == object.end() || !block->is_number_integer() || line == object.end() || !line->is_number_integer()) {
        problem = "\"block\" or \"line\" is missing or not a whole number";
        return std::nullopt;
    }
    run.block = block->get<long long>();
    run.line = line->get<long long>();
    const auto figures = object.find("figures");
    if (figures == object.end() || !figures->is_array()) {
        problem = "\"figures\" is missing or not an array";
        return std::nullopt;
    }
    for (const json& item : *figures) {
        std::optional<Figure> figure = figureFromJson(item, run.program, problem);
        if (!figure)
            return std::nullopt;
        run.figures.push_back(std::move(*figure));
    }
    return run;
}

JsonReadOutcome readJsonDocument(const std::string& text, const std::function<void(const Report&)>& takeRun,
                                 const std::function<void(long long index, const std::string& what)>& reportDamage)
{
    JsonReadOutcome outcome;
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        outcome.problem = "not valid JSON";
        return outcome;
    }
    if (!document.is_object() || document.value("format", json()) != jsonFormatName) {
        outcome.problem = "not a benchlog document (no \"format\": \"benchlog\")";
        return outcome;
    }
    const json version = document.value("version", json());
    if (!version.is_number_integer() || version.get<long long>() != jsonFormatVersion) {
        outcome.problem = "a benchlog document of a version this benchlog does not read";
        return outcome;
    }
    const auto runs = document.find("runs");
    if (runs == document.end() || !runs->is_array()) {
        outcome.problem = "a benchlog document without a \"runs\" array";
        return outcome;
    }
    outcome.isDocument = true;
    long long index = 0;
    for (const json& object : *runs) {
        ++index;
        ++outcome.runs;
        if (object.is_object() && isFailedRun(object))
            continue;
        std::string problem;
        const std::optional<Report> run = runFromJson(object, problem);
        if (!run) {
            ++outcome.damaged;
            reportDamage(index, problem);
            continue;
        }
        takeRun(*run);
    }
    return outcome;
}
