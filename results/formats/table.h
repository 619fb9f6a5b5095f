// A table as data: its columns (a field name, a header, an alignment, a unit) and rows of cells,
// each cell the text a person reads and the number behind it. A command's judgement builds its
// table once; the renderers below write that one table as fixed-width text, CSV, JSON or HTML,
// so a terminal, a spreadsheet and a page cannot disagree about a figure.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

enum class Align { Left, Right };

struct TableColumn {
    std::string key;     // the field's name in CSV and JSON: "estimate", "ci"
    std::string header;  // as a person reads it: "95 % interval"
    Align align = Align::Left;
    std::string unit;    // the unit of every number in the column, where one unit holds for all
    // Text: the column is at least this wide, and a longer cell widens its own line only (as the
    // reports' own fields do); 0 makes the column as wide as its widest cell.
    std::size_t width = 0;
    std::string gap = " ";  // text written before the column on every line
    // Cells hold an interval (low and high): CSV and JSON give them as KEY_low and KEY_high.
    bool interval = false;
    // Text: the column is exactly width wide, a longer cell cut to width - 1 characters and "~",
    // so that the cut is seen and every line keeps its columns (the fleet's names from files).
    bool cut = false;
};

struct TableCell {
    std::string text;
    std::optional<double> number;  // what the text shows, where it shows a number
    std::optional<double> low;     // an interval's ends, in interval columns
    std::optional<double> high;    // may be infinite: no upper limit
};

struct TableRow {
    std::vector<TableCell> cells;  // one per column
    // A word for what the row is ("bound", "outlier", "slower"): the page marks the row with it,
    // CSV and JSON leave it out.
    std::string mark;
    // A heading inside the table, such as a section's name above its rows' column names: the
    // text form pads it as any row (it counts for the widths), HTML writes it as header cells,
    // CSV and JSON, which hold the rows as data, leave it out.
    bool heading = false;
};

struct Table {
    std::string caption;  // what the table shows; the HTML caption, not part of the text form
    std::vector<TableColumn> columns;
    std::vector<TableRow> rows;
    // What a reader needs to read the rows (what a column holds, where a limit comes from), one
    // note a string, continued lines in it as they are: text writes each on its lines after the
    // rows, HTML in the table's foot; CSV and JSON leave them out.
    std::vector<std::string> notes = {};
};

// A cell of text alone, and a cell of a number shown as text.
TableCell textCell(std::string text);
TableCell numberCell(std::string text, double number);

// How wide a text is on a terminal, in characters: the UTF-8 code points of a text made valid
// (printableText, utf8Text), so a name in any script keeps its columns as far as a code point
// is one column wide.
std::size_t displayWidth(const std::string& text);
// The first width - 1 characters of text and "~", so that the cut is seen.
std::string cutToWidth(const std::string& text, std::size_t width);

// Fixed-width text: each line the columns' gaps and padded cells, trailing blanks removed; the
// header line first unless withHeader is false, the notes after the rows. Widths count
// characters (displayWidth).
std::string tableText(const Table& table, bool withHeader = true);
// One line of the text form: cells padded as the table's columns say.
std::string tableTextLine(const Table& table, const std::vector<std::string>& cells);

// CSV: a header of the keys unless withHeader is false, then one line per row; a number cell
// gives its number with all its digits (a bound's or an interval's ends likewise), other cells
// their text. A large table may be written in parts, the header with the first only.
std::string tableCsv(const Table& table, bool withHeader = true);

// JSON: {"caption": ..., "columns": [{"key", "header", "unit"}], "rows": [{KEY: value}]}, a
// value the cell's number where it has one, else its text, null for an empty cell.
std::string tableJson(const Table& table);

// What a page adds to a table's HTML: its id and classes, and a last column of markup the page
// made itself (a strip of the runs beside each interval), one cell per row.
struct TableHtmlOptions {
    std::string id;
    std::string className;
    std::string extraHeader;             // the last column's header, escaped here
    std::vector<std::string> extraCells;  // markup, written as it is
};

// HTML: a <table> with its caption, column headers (<th scope="col">), the first cell of each
// row its row header, and one <tr> per row; each text escaped, each number also in a data-value
// attribute (which the page's sorting reads), a row's mark its class; a heading row of header
// cells (class "heading"), the notes in the table's foot.
std::string tableHtml(const Table& table, const TableHtmlOptions& options = {});

// Text made safe for an HTML element or attribute: & < > " ' escaped; control characters and
// characters that reorder what follows them (utf8_text.h) become U+FFFD, so a name from a file
// can never become markup nor make the page read backwards. Bytes that are not UTF-8 are read
// as every reader reads them (utf8_text.h).
std::string htmlText(const std::string& text);
