// Each row is the run's columns up to the figure, composed once per run, and the figure's own.
// Plain string appends: bench/benchlog_speed shows this well ahead of its target. A field with
// a control character in it is written as diagnostics show it (\x1b), so no row holds a raw
// line end, ESC or CR.
#include "results/formats/csv.h"

#include <array>
#include <string_view>

#include "results/report/printable_text.h"

namespace {

struct FieldNeeds {
    bool quotes = false;
    bool escapes = false;
};

enum : unsigned char { quoted = 1, control = 2, maybeC1 = 4 };

// What each byte asks of a field: a comma or a quote asks for quotes; a control character (C0,
// DEL, or C1, which UTF-8 writes as 0xc2 and a byte below 0xa0) is no part of any name of ours,
// and a CSV read on a terminal must neither move its cursor nor start a row at a line end in a
// name, so it is escaped.
constexpr std::array<unsigned char, 256> byteNeeds = [] {
    std::array<unsigned char, 256> table{};
    table[','] = table['"'] = quoted;
    for (int c = 0; c < 0x20; ++c)
        table[static_cast<std::size_t>(c)] = control;
    table[0x7f] = control;
    table[0xc2] = maybeC1;
    return table;
}();

FieldNeeds needsOf(std::string_view text)
{
    // Nearly every field is plain: it is passed over once, to its end, and nothing more is asked.
    std::size_t first = 0;
    while (first < text.size() && byteNeeds[static_cast<unsigned char>(text[first])] == 0)
        ++first;
    if (first == text.size())
        return {};
    unsigned char seen = 0;
    for (const char c : text.substr(first))
        seen |= byteNeeds[static_cast<unsigned char>(c)];
    FieldNeeds needs;
    needs.quotes = (seen & quoted) != 0;
    needs.escapes = (seen & control) != 0;
    if ((seen & maybeC1) != 0)
        for (std::size_t at = 0; at + 1 < text.size(); ++at)
            if (static_cast<unsigned char>(text[at]) == 0xc2 && static_cast<unsigned char>(text[at + 1]) < 0xa0)
                needs.escapes = true;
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
        if (figure.kind != nullptr) {
            // The catalogue's own names: plain text, nothing to quote or escape (a test holds
            // every one of them to that).
            out += figure.name;
            out += ',';
            out += figure.recordSize;
        } else {
            appendField(out, figure.name);
            out += ',';
            appendField(out, figure.recordSize);
        }
        out += ',';
        out += figure.printed;  // a number, as the text reader or the document reader checked
        out += ',';
        if (figure.kind != nullptr)
            out += figure.unit;
        else
            appendField(out, figure.unit);
        out += '\n';
    }
}
