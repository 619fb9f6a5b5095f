// The four renderings of a table. Text pads by characters and trims each line's end, as every
// terminal table of benchlog has; CSV and JSON give the numbers behind the cells with all their
// digits; HTML escapes every text, since a cell may hold any name a results file holds.
#include "results/formats/table.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "results/formats/csv.h"
#include "results/report/utf8_text.h"

namespace {

// The fewest digits that read back as the same double: 0.1 gives "0.1", not a long tail of digits.
// The longest such text has 24 characters, so the buffer holds any value and the error code needs
// no look.
std::string shortestNumber(double value)
{
    char text[40];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// A missing value and a NaN both give an empty field, while an infinity keeps its sign as a word.
// jsonNumber has to write null for all three, since JSON has no such numbers.
std::string csvNumber(const std::optional<double>& value)
{
    if (!value || std::isnan(*value))
        return "";
    if (std::isinf(*value))
        return *value > 0 ? "inf" : "-inf";
    return shortestNumber(*value);
}

nlohmann::ordered_json jsonNumber(const std::optional<double>& value)
{
    if (!value || !std::isfinite(*value))
        return nullptr;
    return *value;
}

// A column's own width wins when it is not 0. A width of 0 asks for measuring: the widest cell
// over all rows, heading rows included.
std::vector<std::size_t> columnWidths(const Table& table, bool withHeader)
{
    std::vector<std::size_t> widths;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        const TableColumn& column = table.columns[c];
        std::size_t width = column.width;
        if (width == 0) {
            // The header counts only when it is printed, so a long header doesn't widen a table
            // shown without it.
            if (withHeader)
                width = displayWidth(column.header);
            for (const TableRow& row : table.rows)
                if (c < row.cells.size())
                    width = std::max(width, displayWidth(row.cells[c].text));
        }
        widths.push_back(width);
    }
    return widths;
}

// Lays out one line, header or row alike. With a width of 6, a right-aligned "12.5" gets two
// spaces before it. A text wider than its column is shortened where the column allows cutting;
// elsewhere it stays whole and pushes the rest of the line to the right.
std::string paddedLine(const Table& table, const std::vector<std::size_t>& widths,
                       const std::vector<std::string>& cells)
{
    std::string line;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        const TableColumn& column = table.columns[c];
        // A row with fewer cells than columns is filled up with empty ones.
        std::string text = c < cells.size() ? cells[c] : std::string();
        std::size_t shown = displayWidth(text);
        if (column.cut && shown > widths[c]) {
            // The text is longer than the width here, so the result, "~" included, is exactly
            // widths[c] characters and needs no second count.
            text = cutToWidth(text, widths[c]);
            shown = widths[c];
        }
        const std::size_t pad = shown < widths[c] ? widths[c] - shown : 0;
        line += column.gap;
        if (table.columns[c].align == Align::Right)
            line.append(pad, ' ');
        line += text;
        if (table.columns[c].align == Align::Left)
            line.append(pad, ' ');
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line + '\n';
}

std::vector<std::string> textsOf(const TableRow& row)
{
    std::vector<std::string> texts;
    for (const TableCell& cell : row.cells)
        texts.push_back(cell.text);
    return texts;
}

std::vector<std::string> headersOf(const Table& table)
{
    std::vector<std::string> texts;
    for (const TableColumn& column : table.columns)
        texts.push_back(column.header);
    return texts;
}

}  // namespace

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", two bytes, counts as
// one. A character that a terminal draws two cells wide counts as one too.
std::size_t displayWidth(const std::string& text)
{
    std::size_t width = 0;
    for (const char c : text)
        width += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return width;
}

// Keeps width - 1 characters and adds "~": "abcdef" at 4 gives "abc~". The loop stops at the first
// byte of a character, so no UTF-8 sequence is split. The "~" is added to a shorter text as well,
// so callers check first that the text is too long.
std::string cutToWidth(const std::string& text, std::size_t width)
{
    if (width == 0)
        return "";
    std::string cut;
    std::size_t shown = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80 && ++shown == width)
            break;
        cut += c;
    }
    return cut + "~";
}

TableCell textCell(std::string text)
{
    return TableCell{std::move(text), std::nullopt, std::nullopt, std::nullopt};
}

// The text is what the terminal and HTML tables show; CSV and JSON take the number instead, so
// rounding the text loses nothing there.
TableCell numberCell(std::string text, double number)
{
    return TableCell{std::move(text), number, std::nullopt, std::nullopt};
}

std::string tableText(const Table& table, bool withHeader)
{
    const std::vector<std::size_t> widths = columnWidths(table, withHeader);
    std::string text;
    if (withHeader)
        text += paddedLine(table, widths, headersOf(table));
    for (const TableRow& row : table.rows)
        text += paddedLine(table, widths, textsOf(row));
    // Notes are neither measured nor padded, so a long note doesn't widen a column.
    for (const std::string& note : table.notes)
        text += note + "\n";
    return text;
}

// Lays out a line that lines up with tableText's output with its header. The widths are measured
// anew from the table's rows at each call; cells itself is not measured, so a wider text in it can
// push the rest.
std::string tableTextLine(const Table& table, const std::vector<std::string>& cells)
{
    return paddedLine(table, columnWidths(table, true), cells);
}

// Caption and notes are left out: the output holds records only.
std::string tableCsv(const Table& table, bool withHeader)
{
    std::string out;
    if (withHeader) {
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const TableColumn& column = table.columns[c];
            if (c > 0)
                out += ',';
            // An interval takes two CSV columns: a key "rate" gives rate_low,rate_high. The rows
            // below must split on the same flag, or their fields would shift against the header.
            if (column.interval) {
                out += csvField(column.key + "_low");
                out += ',';
                out += csvField(column.key + "_high");
            } else {
                out += csvField(column.key);
            }
        }
        out += '\n';
    }
    const TableCell empty;
    for (const TableRow& row : table.rows) {
        // A heading row holds no data, and a reader would take it for a record.
        if (row.heading)
            continue;
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const TableCell& cell = c < row.cells.size() ? row.cells[c] : empty;
            if (c > 0)
                out += ',';
            // Only the bounds of an interval are written. In other columns the number goes before
            // the text, so a cell whose number is NaN comes out empty even if it has a text.
            if (table.columns[c].interval) {
                out += csvNumber(cell.low);
                out += ',';
                out += csvNumber(cell.high);
            }
            else
                out += cell.number ? csvNumber(cell.number) : csvField(cell.text);
        }
        out += '\n';
    }
    return out;
}

// Each row becomes an object with the column keys as its members. ordered_json keeps them in the
// order they are added, so they follow the table's columns. Keys must differ, since a repeated one
// would overwrite the earlier value.
std::string tableJson(const Table& table)
{
    using json = nlohmann::ordered_json;
    json columns = json::array();
    for (const TableColumn& column : table.columns)
        columns.push_back({{"key", column.key},
                           {"header", column.header},
                           {"unit", column.unit.empty() ? json(nullptr) : json(column.unit)}});
    json rows = json::array();
    for (const TableRow& row : table.rows) {
        if (row.heading)
            continue;
        json object = json::object();
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const TableColumn& column = table.columns[c];
            const TableCell cell = c < row.cells.size() ? row.cells[c] : TableCell{};
            if (column.interval) {
                // Both members are written for every row, with null for an unknown bound, so a
                // reader can count on the keys.
                object[column.key + "_low"] = jsonNumber(cell.low);
                object[column.key + "_high"] = jsonNumber(cell.high);
            } else if (cell.number) {
                object[column.key] = jsonNumber(cell.number);
            } else {
                object[column.key] = cell.text.empty() ? json(nullptr) : json(utf8Text(cell.text));
            }
        }
        rows.push_back(object);
    }
    const json document = {{"caption", utf8Text(table.caption)}, {"columns", columns}, {"rows", rows}};
    // Keys, headers and units have not gone through utf8Text. With the replace handler, a bad byte
    // in them becomes U+FFFD; the default handler would throw.
    return document.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string tableHtml(const Table& table, const TableHtmlOptions& options)
{
    std::string out = "<table";
    if (!options.id.empty()) {
        out += " id=\"";
        out += htmlText(options.id);
        out += '"';
    }
    if (!options.className.empty()) {
        out += " class=\"";
        out += htmlText(options.className);
        out += '"';
    }
    out += ">\n";
    // The extra column exists only if it has a header; without one, extraCells is ignored.
    const bool extra = !options.extraHeader.empty();
    if (!table.caption.empty())
        out += "<caption>" + htmlText(table.caption) + "</caption>\n";
    out += "<thead><tr>";
    for (const TableColumn& column : table.columns) {
        out += column.align == Align::Right ? "<th scope=\"col\" class=\"num\">" : "<th scope=\"col\">";
        out += htmlText(column.header);
        if (!column.unit.empty())
            out += " <span class=\"unit\">(" + htmlText(column.unit) + ")</span>";
        out += "</th>";
    }
    if (extra) {
        out += "<th scope=\"col\">";
        out += htmlText(options.extraHeader);
        out += "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
    // r counts heading rows too, so extraCells needs an entry, even an empty one, at each
    // heading's place to stay in step with the rows.
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const TableRow& row = table.rows[r];
        if (row.heading) {
            out += "<tr class=\"heading\">";
            for (std::size_t c = 0; c < table.columns.size(); ++c)
                out += "<th scope=\"col\">" + (c < row.cells.size() ? htmlText(row.cells[c].text) : std::string()) + "</th>";
            out += extra ? "<th></th></tr>\n" : "</tr>\n";
            continue;
        }
        out += row.mark.empty() ? "<tr>" : "<tr class=\"" + htmlText(row.mark) + "\">";
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const TableCell cell = c < row.cells.size() ? row.cells[c] : TableCell{};
            // The first column names the row: a row header, so a screen reader names each cell by it.
            const char* tag = c == 0 ? "th" : "td";
            out += '<';
            out += tag;
            if (c == 0)
                out += " scope=\"row\"";
            if (table.columns[c].align == Align::Right)
                out += " class=\"num\"";
            // An interval is represented by its lower bound. The attribute carries all digits of
            // the number, not the rounded text of the cell, and is left out for a value that is
            // missing or not finite.
            const std::optional<double> sortBy = cell.number ? cell.number : cell.low;
            if (sortBy && std::isfinite(*sortBy))
                out += " data-value=\"" + shortestNumber(*sortBy) + "\"";
            out += '>';
            out += htmlText(cell.text);
            out += "</";
            out += tag;
            out += '>';
        }
        if (extra) {
            // The extra cell goes in as it stands, so it may hold markup such as a link. The
            // caller must already have put any plain text in it through htmlText.
            out += "<td>";
            if (r < options.extraCells.size())
                out += options.extraCells[r];
            out += "</td>";
        }
        out += "</tr>\n";
    }
    out += "</tbody>\n";
    if (!table.notes.empty()) {
        // A note spans the full width, the extra column included: 5 columns and the extra one give
        // a colspan of 6.
        const std::size_t span = table.columns.size() + (extra ? 1 : 0);
        out += "<tfoot>\n";
        for (const std::string& note : table.notes)
            out += "<tr><td colspan=\"" + std::to_string(span) + "\">" + htmlText(note) + "</td></tr>\n";
        out += "</tfoot>\n";
    }
    out += "</table>\n";
    return out;
}

// Escapes both kinds of quote as well as &, < and >, so the result fits in element content and in
// quoted attribute values alike.
std::string htmlText(const std::string& text)
{
    const std::string valid = utf8Text(text);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t at = 0; at < valid.size();) {
        const std::size_t length = utf8SequenceLength(valid, at);
        const unsigned char c = static_cast<unsigned char>(valid[at]);
        // No valid sequence starts here: one byte is replaced by U+FFFD and passed over, so the
        // loop still moves on.
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
            continue;
        }
        if (length == 1) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            // Tab and line feed are the only control characters kept; the others, CR included,
            // become U+FFFD below.
            case '\t': case '\n': out += c; break;
            default:
                if (c < 0x20 || c == 0x7f)
                    out += "\xEF\xBF\xBD";
                else
                    out += static_cast<char>(c);
            }
            ++at;
            continue;
        }
        // The C1 controls (U+0080 to U+009F, two bytes from 0xC2 0x80) are no text either, and a
        // character that reorders what follows it would make a heading or a verdict read backwards.
        if ((length == 2 && c == 0xC2 && static_cast<unsigned char>(valid[at + 1]) < 0xA0) ||
            reordersText(utf8CodePoint(std::string_view(valid).substr(at, length))))
            out += "\xEF\xBF\xBD";
        else
            out.append(valid, at, length);
        at += length;
    }
    return out;
}
