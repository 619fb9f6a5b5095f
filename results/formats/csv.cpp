// Rows are composed through a pointer in a buffer on the stack and appended to the caller's
// growing text (written out in large pieces) in one copy per run: no temporary strings, no
// allocation. The columns up to the figure are the same in every row of a run, so they are
// composed once and copied into each row.
#include "results/formats/csv.h"

#include <charconv>
#include <cstring>

#include "results/report/short_text.h"

namespace {

// The characters that make RFC 4180 quote a field.
struct QuoteTable {
    bool special[256] = {};
    constexpr QuoteTable()
    {
        special[static_cast<unsigned char>(',')] = true;
        special[static_cast<unsigned char>('"')] = true;
        special[static_cast<unsigned char>('\r')] = true;
        special[static_cast<unsigned char>('\n')] = true;
    }
};
constexpr QuoteTable quoteTable;

// The most bytes a field can take: every character a doubled quote, and the two around it.
std::size_t fieldRoom(std::string_view text)
{
    return 2 * text.size() + 2;
}

char* putText(char* at, std::string_view text)
{
    return copyBytes(at, text.data(), text.size());
}

char* putField(char* at, std::string_view text)
{
    // Copied and checked in one pass: the fields are a few characters, and almost never quoted.
    bool special = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        at[i] = text[i];
        special |= quoteTable.special[static_cast<unsigned char>(text[i])];
    }
    if (!special)
        return at + text.size();
    *at++ = '"';
    for (char c : text) {
        if (c == '"')
            *at++ = '"';
        *at++ = c;
    }
    *at++ = '"';
    return at;
}

char* putNumber(char* at, long long value)
{
    return std::to_chars(at, at + 24, value).ptr;
}

char* putLead(char* at, const Report& run)
{
    at = putField(at, run.source);
    *at++ = ',';
    at = putNumber(at, run.block);
    *at++ = ',';
    at = putNumber(at, run.line);
    *at++ = ',';
    at = putField(at, run.program);
    *at++ = ',';
    at = putField(at, run.started);
    *at++ = ',';
    at = putField(at, run.drive);
    *at++ = ',';
    at = putField(at, run.fileMb);
    *at++ = ',';
    return at;
}

char* putPlainRow(char* at, std::string_view lead, const Figure& figure)
{
    at = putText(at, lead);
    at = putText(at, figure.name);
    *at++ = ',';
    at = putText(at, figure.recordSize);
    *at++ = ',';
    at = putText(at, figure.printed);
    *at++ = ',';
    at = putText(at, figure.unit);
    *at++ = '\n';
    return at;
}

char* putRow(char* at, std::string_view lead, const Figure& figure, bool labelsPlain)
{
    if (labelsPlain)
        return putPlainRow(at, lead, figure);
    at = putText(at, lead);
    at = putField(at, figure.name);
    *at++ = ',';
    at = putField(at, figure.recordSize);
    *at++ = ',';
    at = putText(at, figure.printed);  // a number, as the parser or the JSON reader checked
    *at++ = ',';
    at = putField(at, figure.unit);
    *at++ = '\n';
    return at;
}

}  // namespace

std::string csvField(std::string_view text)
{
    std::string field(fieldRoom(text), '\0');
    field.resize(static_cast<std::size_t>(putField(field.data(), text) - field.data()));
    return field;
}

void appendCsvRows(std::string& out, const Report& run)
{
    char shortLead[512];
    std::string longLead;
    const std::size_t leadRoom = fieldRoom(run.source) + fieldRoom(run.program) + fieldRoom(run.started) +
                                 fieldRoom(run.drive) + fieldRoom(run.fileMb) + 2 * 24 + 7;
    if (leadRoom > sizeof shortLead)
        longLead.resize(leadRoom);
    char* const lead = leadRoom > sizeof shortLead ? longLead.data() : shortLead;
    const std::size_t leadSize = static_cast<std::size_t>(putLead(lead, run) - lead);

    char rows[16 * 1024];
    std::size_t used = 0;
    std::string longRow;
    for (const Figure& figure : run.figures) {
        const std::size_t rowRoom = leadSize + fieldRoom(figure.name) + fieldRoom(figure.recordSize) +
                                    figure.printed.size() + fieldRoom(figure.unit) + 4;
        if (used + rowRoom > sizeof rows) {
            out.append(rows, used);
            used = 0;
        }
        if (rowRoom > sizeof rows) {
            longRow.resize(rowRoom);
            const char* end = putRow(longRow.data(), std::string_view(lead, leadSize), figure, run.figureLabelsPlain);
            out.append(longRow.data(), static_cast<std::size_t>(end - longRow.data()));
            continue;
        }
        used = static_cast<std::size_t>(putRow(rows + used, std::string_view(lead, leadSize), figure, run.figureLabelsPlain) - rows);
    }
    out.append(rows, used);
}
