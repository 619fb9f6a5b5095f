// Each row is the run's columns up to the figure, composed once per run, and the figure's own.
// Plain string appends: bench/benchlog_speed shows this well ahead of its target.
#include "results/formats/csv.h"

#include <string_view>

namespace {

bool needsQuotes(std::string_view text)
{
    for (const char c : text)
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return true;
    return false;
}

void appendField(std::string& out, std::string_view text)
{
    if (!needsQuotes(text)) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

std::string csvField(std::string_view text)
{
    std::string field;
    appendField(field, text);
    return field;
}

void appendCsvRows(std::string& out, const Report& run)
{
    std::string lead;
    appendField(lead, run.source);
    lead += ',' + std::to_string(run.block) + ',' + std::to_string(run.line) + ',';
    for (const std::string* text : {&run.program, &run.started, &run.drive, &run.fileMb}) {
        appendField(lead, *text);
        lead += ',';
    }
    for (const Figure& figure : run.figures) {
        out += lead;
        appendField(out, figure.name);
        out += ',';
        appendField(out, figure.recordSize);
        out += ',';
        out += figure.printed;  // a number, as the text reader or the document reader checked
        out += ',';
        appendField(out, figure.unit);
        out += '\n';
    }
}
