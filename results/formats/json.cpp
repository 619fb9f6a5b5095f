// Numbers are numbers in the JSON, and "n/a" is null; the printed text goes along as well, since
// a double does not say how many decimals the report showed ("1.50" reads as 1.5). Every text
// goes in through utf8Text, so a name that is not UTF-8 is written as the readers read it.
#include "results/report/document_members.h"
#include "results/formats/json.h"

#include "results/report/utf8_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

using json = JsonValue;

namespace {

// The text as a whole number, where all of it is one within a long long's range.
std::optional<long long> wholeNumberOf(const std::string& text)
{
    long long whole = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, whole);
    if (error == std::errc() && stop == end)
        return whole;
    return std::nullopt;
}

}  // namespace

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
    if (const std::optional<long long> whole = wholeNumberOf(text))
        return *whole;
    return std::strtod(text.c_str(), nullptr);
}

json jsonCountOrNull(long long count)
{
    return count < 0 ? json(nullptr) : json(count);
}

json jsonFiniteOrNull(const std::optional<double>& value)
{
    return value ? jsonFiniteOrNull(*value) : json(nullptr);
}

json jsonFiniteOrNull(double value)
{
    return std::isfinite(value) ? json(value) : json(nullptr);
}

json jsonRecordSize(const std::string& recordSize)
{
    if (recordSize.empty())
        return nullptr;
    if (const std::optional<long long> whole = wholeNumberOf(recordSize))
        return *whole;
    return recordSize;
}

json figureToJson(const Figure& figure)
{
    json object = json::object();
    object[member::figure] = utf8Text(figure.name);
    object[member::recordSize] = jsonPrintedNumber(figure.recordSize);
    object[member::value] = jsonPrintedNumber(figure.printed);
    object[member::printed] = figure.printed.empty() ? std::string("n/a") : figure.printed;
    object[member::unit] = utf8Text(figure.unit);
    return object;
}

json runToJson(const Report& run)
{
    json object = json::object();
    object[member::program] = utf8Text(run.program);
    object[member::source] = utf8Text(run.source);
    object[member::block] = run.block;
    object[member::line] = run.line;
    object[member::started] = jsonTextOrNull(run.started);
    object[member::drive] = jsonTextOrNull(run.drive);
    object[member::fileMb] = jsonPrintedNumber(run.fileMb);
    // Only a results file's runs name their build; compare keeps builds apart by it.
    if (!run.build.empty())
        object[member::build] = utf8Text(run.build);
    json figures = json::array();
    for (const Figure& figure : run.figures)
        figures.push_back(figureToJson(figure));
    object[member::figures] = std::move(figures);
    return object;
}

void appendJsonOpening(std::string& out)
{
    out += std::string("{\"") + member::format + "\": \"" + documentFormatName + "\", \"" + member::version +
           "\": " + std::to_string(documentFormatVersion) + ", \"" + member::runs + "\": [\n";
}

namespace {

bool isTerminalControlAt(const std::string& json, std::size_t at)
{
    const auto c = static_cast<unsigned char>(json[at]);
    return c == 0x7f || (c == 0xc2 && at + 1 < json.size() && static_cast<unsigned char>(json[at + 1]) < 0xa0);
}

// Where the first DEL or C1 control stands, or the text's size: two searches by memchr, since
// a document holds them rarely and every run's text is searched.
std::size_t firstTerminalControl(const std::string& json)
{
    std::size_t first = json.size();
    if (const void* del = std::memchr(json.data(), 0x7f, json.size()))
        first = static_cast<std::size_t>(static_cast<const char*>(del) - json.data());
    for (std::size_t at = 0; at < first;) {
        const void* lead = std::memchr(json.data() + at, 0xc2, first - at);
        if (lead == nullptr)
            break;
        at = static_cast<std::size_t>(static_cast<const char*>(lead) - json.data());
        if (isTerminalControlAt(json, at))
            return at;
        ++at;
    }
    return first;
}

}  // namespace

void escapeTerminalControls(std::string& json)
{
    std::size_t at = firstTerminalControl(json);
    if (at == json.size())
        return;
    std::string escaped = json.substr(0, at);
    static const char digits[] = "0123456789abcdef";
    while (at < json.size()) {
        if (!isTerminalControlAt(json, at)) {
            escaped += json[at++];
            continue;
        }
        // DEL is one byte; a C1 control two, its code point the second byte's.
        const bool isDelete = json[at] == '\x7f';
        const auto code = static_cast<unsigned char>(isDelete ? 0x7f : json[at + 1]);
        at += isDelete ? 1 : 2;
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
