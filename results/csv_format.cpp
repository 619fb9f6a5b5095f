// Rows are appended to one growing text that the caller writes out in large pieces: formatting
// a row costs a few copies and no allocation once the text has its capacity.
#include "results/csv_format.h"

#include <charconv>

namespace {

void appendNumber(std::string& out, long long value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, static_cast<std::size_t>(result.ptr - digits));
}

// A plain loop: find_first_of searches its set once per character, which costs more than all
// the rest of a row.
bool needsQuotes(std::string_view text)
{
    for (char c : text)
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return true;
    return false;
}

void appendField(std::string& out, std::string_view text)
{
    if (!needsQuotes(text)) {
        out.append(text);
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

std::string csvField(std::string_view text)
{
    if (!needsQuotes(text))
        return std::string(text);
    std::string field;
    appendField(field, text);
    return field;
}

void appendCsvRows(std::string& out, const RunRecord& run)
{
    // The columns up to the figure are the same in every row of the run.
    std::string lead;
    appendField(lead, run.source);
    lead += ',';
    appendNumber(lead, run.block);
    lead += ',';
    appendNumber(lead, run.line);
    lead += ',';
    appendField(lead, run.program);
    lead += ',';
    appendField(lead, run.started);
    lead += ',';
    appendField(lead, run.drive);
    lead += ',';
    appendField(lead, run.fileMb);
    lead += ',';
    for (const Figure& figure : run.figures) {
        out += lead;
        appendField(out, figure.name);
        out += ',';
        appendField(out, figure.recordSize);
        out += ',';
        out += figure.printed;  // a number, as the parser or the JSON reader checked
        out += ',';
        appendField(out, figure.unit);
        out += '\n';
    }
}
