// The one table model's four renderings: text padded as run's summary has always been (a longer
// cell widens its own line only, no blank at a line's end), in characters rather than bytes, a
// cut column cut visibly; CSV and JSON with the numbers behind the cells and an interval's two
// ends, heading rows and notes for people only; and HTML in which no text of a results file
// becomes markup.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "results/formats/table.h"
#include "results/report/utf8_text.h"

namespace {

Table sampleTable()
{
    Table table{"Estimates",
                {{"figure", "figure", Align::Left, "", 8, "  ", false},
                 {"n", "n", Align::Right, "", 3, " ", false},
                 {"ci", "95 % interval", Align::Right, "s", 0, " ", true},
                 {"note", "note", Align::Left, "", 0, "  ", false}},
                {}};
    TableCell interval = textCell("1..2");
    interval.low = 1;
    interval.high = 2;
    TableCell open = textCell("at least 3");
    open.low = 3;
    open.high = INFINITY;
    table.rows.push_back({{textCell("seq"), numberCell("5", 5), interval, textCell("")}, ""});
    table.rows.push_back({{textCell("a_long_figure"), numberCell("12", 12), open, textCell("a, \"b\"")}, "bound"});
    return table;
}

TEST(TableModel, TextPadsToTheColumnsAndALongerCellWidensItsOwnLineOnly)
{
    EXPECT_EQ(tableText(sampleTable()),
              "  figure     n 95 % interval  note\n"
              "  seq        5          1..2\n"
              "  a_long_figure  12    at least 3  a, \"b\"\n");
    EXPECT_EQ(tableText(sampleTable(), false).rfind("  seq ", 0), 0u);
}

TEST(TableModel, CsvAndJsonGiveTheNumbersBehindTheCells)
{
    EXPECT_EQ(tableCsv(sampleTable()),
              "figure,n,ci_low,ci_high,note\n"
              "seq,5,1,2,\n"
              "a_long_figure,12,3,inf,\"a, \"\"b\"\"\"\n");
    const nlohmann::json document = nlohmann::json::parse(tableJson(sampleTable()));
    EXPECT_EQ(document["caption"], "Estimates");
    EXPECT_EQ(document["columns"][2]["unit"], "s");
    EXPECT_EQ(document["rows"][0]["n"], 5);
    EXPECT_EQ(document["rows"][0]["ci_high"], 2);
    EXPECT_TRUE(document["rows"][0]["note"].is_null());
    EXPECT_TRUE(document["rows"][1]["ci_high"].is_null()) << "no limit is no number";
    EXPECT_EQ(document["rows"][1]["note"], "a, \"b\"");
}

// Names a results file may hold, each of which would be markup, a script or a broken page if
// written as it stands.
struct HostileText {
    const char* text;
    const char* escaped;  // what the page must hold instead
};
const HostileText hostileTexts[] = {
    {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
    {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
    {"it's & more", "it&#39;s &amp; more"},
    {"esc\x1b[2Jnul", "esc\xEF\xBF\xBD[2Jnul"},
    {"latin \xE9t\xE9", "latin \xC3\xA9t\xC3\xA9"},
    {"c1 \xC2\x85 next", "c1 \xEF\xBF\xBD next"},
    // A right-to-left override and an isolate would make the rest of a heading read backwards.
    {"n1\xE2\x80\xAEslower\xE2\x81\xA6x", "n1\xEF\xBF\xBDslower\xEF\xBF\xBDx"},
};

TEST(TableModel, HtmlEscapesEveryTextAndNamesItsHeaders)
{
    for (const HostileText& hostile : hostileTexts) {
        Table table{hostile.text, {{"name", hostile.text, Align::Left, "", 0, "", false}}, {}};
        table.rows.push_back({{textCell(hostile.text)}, ""});
        const std::string html = tableHtml(table, {"t", "sortable", "", {}});
        EXPECT_EQ(htmlText(hostile.text), hostile.escaped) << hostile.text;
        EXPECT_NE(html.find(std::string("<caption>") + hostile.escaped + "</caption>"), std::string::npos) << html;
        EXPECT_NE(html.find(std::string("<th scope=\"col\">") + hostile.escaped + "</th>"), std::string::npos) << html;
        EXPECT_NE(html.find(std::string("<th scope=\"row\">") + hostile.escaped + "</th>"), std::string::npos) << html;
        EXPECT_EQ(html.find("<script"), std::string::npos) << html;
        EXPECT_EQ(html.find("<img"), std::string::npos) << html;
        EXPECT_EQ(utf8Text(html), html) << "valid UTF-8: " << hostile.text;
    }
    const std::string html = tableHtml(sampleTable());
    EXPECT_NE(html.find("<td class=\"num\" data-value=\"3\">at least 3</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<tr class=\"bound\">"), std::string::npos);
    EXPECT_NE(html.find("95 % interval <span class=\"unit\">(s)</span>"), std::string::npos);
}

// A name in another script takes as many columns as it has characters, not bytes; a cut column
// keeps its width whatever a name holds, its cut marked, never splitting a character.
struct WidthCase {
    const char* row;
    const char* name;
    std::size_t width;  // the name column's; 0: as wide as its widest cell
    bool cut;
    const char* text;   // the table's text: a name line, then "ab" padded as the name column
};
const WidthCase widthCases[] = {
    {"accented, widest", "caf\xC3\xA9", 0, false, "caf\xC3\xA9 1\nab   2\n"},
    {"kana, widest", "\xE3\x83\x8E\xE3\x83\xBC\xE3\x83\x89", 0, false,
     "\xE3\x83\x8E\xE3\x83\xBC\xE3\x83\x89 1\nab  2\n"},
    {"escaped byte counts its four characters", "\\xff", 0, false, "\\xff 1\nab   2\n"},
    {"fixed width, name fits", "caf\xC3\xA9", 6, true, "caf\xC3\xA9   1\nab     2\n"},
    {"fixed width, name cut at a character", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, true,
     "\xC3\xA9\xC3\xA9~ 1\nab  2\n"},
    {"fixed width, too long and not cut widens its line", "abcdef", 3, false, "abcdef 1\nab  2\n"},
};

TEST(TableModel, WidthsCountCharactersAndACutColumnKeepsItsWidth)
{
    for (const WidthCase& row : widthCases) {
        Table table{"", {{"name", "name", Align::Left, "", row.width, "", false, row.cut},
                         {"n", "n", Align::Right, "", 0, " ", false}},
                    {}};
        table.rows.push_back({{textCell(row.name), numberCell("1", 1)}, ""});
        table.rows.push_back({{textCell("ab"), numberCell("2", 2)}, ""});
        EXPECT_EQ(tableText(table, false), row.text) << row.row;
    }
    EXPECT_EQ(displayWidth("\xE6\x9D\xB1\xE4\xBA\xAC"), 2u);
}

// compare's narrow table: a heading row per section counts for the widths of the text (as a
// header line does), is a row of header cells on the page, and is no row of data in CSV or JSON;
// the notes follow the rows in text and on the page only.
TEST(TableModel, HeadingRowsAndNotesAreForPeopleOnly)
{
    Table table{"sections", {{"figure", "figure", Align::Left, "", 0, "", false},
                             {"runs", "runs", Align::Right, "", 0, "  ", false}},
                {}};
    TableRow heading{{textCell("orvane 10 MB"), textCell("runs")}, ""};
    heading.heading = true;
    table.rows.push_back(heading);
    table.rows.push_back({{textCell("  seq_write s"), numberCell("5", 5)}, "slower"});
    table.notes = {"runs: repetitions", "p: a test\n  of ranks"};
    EXPECT_EQ(tableText(table, false),
              "orvane 10 MB   runs\n"
              "  seq_write s     5\n"
              "runs: repetitions\n"
              "p: a test\n  of ranks\n");
    EXPECT_EQ(tableCsv(table), "figure,runs\n  seq_write s,5\n");
    EXPECT_EQ(tableCsv(table, false), "  seq_write s,5\n");
    const nlohmann::json document = nlohmann::json::parse(tableJson(table));
    ASSERT_EQ(document["rows"].size(), 1u);
    EXPECT_EQ(document["rows"][0]["runs"], 5);
    const std::string html = tableHtml(table);
    EXPECT_NE(html.find("<tr class=\"heading\"><th scope=\"col\">orvane 10 MB</th><th scope=\"col\">runs</th></tr>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<tfoot>\n<tr><td colspan=\"2\">runs: repetitions</td></tr>"), std::string::npos) << html;
    EXPECT_LT(html.find("</tbody>"), html.find("<tfoot>")) << "the page's sorting moves the body's rows only";
}

}  // namespace
