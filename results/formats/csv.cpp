// Each row is the run's columns up to the figure, composed once per run, and the figure's own.
// Plain string appends: bench/benchlog_speed shows this well ahead of its target. A field with
// a control character in it is written as diagnostics show it (\x1b), so no row holds a raw
// line end, ESC or CR.
#include "results/formats/csv.h"

#include "results/report/printable_text.h"

namespace {

struct FieldNeeds {
    bool quotes = false;
    bool escapes = false;
};

// A control character (C0, DEL, or C1 as UTF-8 writes it) in a name is no part of any name of
// ours; a CSV read on a terminal must not move its cursor, nor a line end in a name start a row.
FieldNeeds needsOf(std::string_view text)
{
    FieldNeeds needs;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == ',' || c == '"')
            needs.quotes = true;
        else if (c < 0x20 || c == 0x7f ||
                 (c == 0xc2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0xa0))
            needs.escapes = true;
    }
    return needs;
}

void appendField(std::string& out, std::string_view text)
{
    const FieldNeeds needs = needsOf(text);
    if (needs.escapes) {
        appendField(out, printableText(text));
        return;
    }
    if (!needs.quotes) {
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
