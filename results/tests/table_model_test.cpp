// The one table model's four renderings: text padded as run's summary has always been (a longer
// cell widens its own line only, no blank at a line's end), CSV and JSON with the numbers behind
// the cells and an interval's two ends, and HTML in which no text of a results file becomes
// markup.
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

}  // namespace
