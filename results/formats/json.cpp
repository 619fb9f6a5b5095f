// Numbers are numbers in the JSON, and "n/a" is null; the printed text goes along as well, since
// a double does not say how many decimals the report showed ("1.50" reads as 1.5). Every text
// goes in through utf8Text, so a name that is not UTF-8 is written as the readers read it.
#include "results/formats/json.h"

#include "results/report/utf8_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

using json = JsonValue;

json jsonTextOrNull(const std::string& text)
{
    return text.empty() ? json(nullptr) : json(utf8Text(text));
}

// A printed number (or a record size, a file size) as a JSON number: whole when it is one, so
// a count beyond a double's exact range keeps its digits. Both readers check that the text
// is a number within a double's range.
json jsonPrintedNumber(const std::string& text)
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

json jsonCountOrNull(long long count)
{
    return count < 0 ? json(nullptr) : json(count);
}

json jsonFiniteOrNull(const std::optional<double>& value)
{
    return value && std::isfinite(*value) ? json(*value) : json(nullptr);
}

json figureToJson(const Figure& figure)
{
    json object = json::object();
    object["figure"] = utf8Text(figure.name);
    object["record_size"] = jsonPrintedNumber(figure.recordSize);
    object["value"] = jsonPrintedNumber(figure.printed);
    object["printed"] = figure.printed.empty() ? std::string("n/a") : figure.printed;
    object["unit"] = utf8Text(figure.unit);
    return object;
}

json runToJson(const Report& run)
{
    json object = json::object();
    object["program"] = utf8Text(run.program);
    object["source"] = utf8Text(run.source);
    object["block"] = run.block;
    object["line"] = run.line;
    object["started"] = jsonTextOrNull(run.started);
    object["drive"] = jsonTextOrNull(run.drive);
    object["file_mb"] = jsonPrintedNumber(run.fileMb);
    // Only a results file's runs name their build; compare keeps builds apart by it.
    if (!run.build.empty())
        object["build"] = utf8Text(run.build);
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

void escapeTerminalControls(std::string& json)
{
    // Rare in any document: the text is copied only when it holds one.
    const auto isControlAt = [&json](std::size_t at) {
        const auto c = static_cast<unsigned char>(json[at]);
        return c == 0x7f || (c == 0xc2 && at + 1 < json.size() && static_cast<unsigned char>(json[at + 1]) < 0xa0);
    };
    std::size_t at = 0;
    while (at < json.size() && !isControlAt(at))
        ++at;
    if (at == json.size())
        return;
    std::string escaped = json.substr(0, at);
    static const char digits[] = "0123456789abcdef";
    while (at < json.size()) {
        if (!isControlAt(at)) {
            escaped += json[at++];
            continue;
        }
        // DEL is one byte; a C1 control two, its code point the second byte's.
        const auto code = static_cast<unsigned char>(json[at] == '\x7f' ? 0x7f : json[at + 1]);
        at += json[at] == '\x7f' ? 1 : 2;
        escaped += "\\u00";
        escaped += digits[code >> 4];
        escaped += digits[code & 0xf];
    }
    json = std::move(escaped);
}

void appendJsonRun(std::string& out, const Report& run, bool first)
{
    if (!first)
        out += ",\n";
    std::string text = runToJson(run).dump();
    escapeTerminalControls(text);
    out += text;
}

void appendJsonClosing(std::string& out)
{
    out += "\n]}\n";
}
