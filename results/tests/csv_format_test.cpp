// CSV rows: the columns in order, RFC 4180 quoting exactly where a field needs it, and no raw
// control character.
#include <gtest/gtest.h>

#include "results/report/block_patterns.h"
#include "results/formats/csv.h"

namespace {

// Every text column goes through the same quoting; the source, named by the user, is where it
// meets commas, quotes and line ends.
TEST(CsvFormat, FieldsAreQuotedOnlyWhereTheyNeedIt)
{
    struct FieldCase {
        const char* text;
        const char* field;
    };
    const FieldCase cases[] = {
        {"ORVANE.LOG", "ORVANE.LOG"},
        {"", ""},
        {"logs/a,b.log", "\"logs/a,b.log\""},
        {"say \"hi\".log", "\"say \"\"hi\"\".log\""},
        // A control character is written as the messages write it: no row holds a raw line end.
        {"two\nlines", "two\\x0alines"},
        {"cr\r", "cr\\x0d"},
        {"esc\x1b[2J, \"cleared\"", "\"esc\\x1b[2J, \"\"cleared\"\"\""},
        {"next line \xc2\x85, no-break \xc2\xa0", "\"next line \\xc2\\x85, no-break \xc2\xa0\""},
    };
    for (const FieldCase& row : cases) {
        const Report run{"veskar", row.text, 1, 2, "", "", "", {Figure{"total", "", "1.0", "s"}}};
        std::string out;
        appendCsvRows(out, run);
        EXPECT_EQ(out, std::string(row.field) + ",1,2,veskar,,,,total,,1.0,s\n") << row.text;
    }
}

TEST(CsvFormat, ARowPerFigureInTheHeadersOrder)
{
    const Report run{"orvane", "d,1.log", 3, 41, "2026-12-22T13:01:19", "D", "2",
                        {Figure{"seq_write", "512", "0.02", "s"}, Figure{"total_rate", "", "", "KB/s"}}};
    std::string out;
    appendCsvRows(out, run);
    EXPECT_EQ(out,
              "\"d,1.log\",3,41,orvane,2026-12-22T13:01:19,D,2,seq_write,512,0.02,s\n"
              "\"d,1.log\",3,41,orvane,2026-12-22T13:01:19,D,2,total_rate,,,KB/s\n");
}

// The parser marks its runs' labels as needing no quotes, so the writer copies them unchecked;
// that holds only while every label of the templates is plain.
TEST(CsvFormat, TheReadersOwnLabelsNeedNoQuoting)
{
    std::vector<FigureKind> labels = figureCatalogue(Program::Orvane);
    labels.insert(labels.end(), figureCatalogue(Program::Veskar).begin(), figureCatalogue(Program::Veskar).end());
    labels.push_back(calibrationFigureKind());
    for (const FigureKind& figure : labels) {
        const Report run{"orvane", "d.log", 1, 2, "", "", "", {Figure{figure.name, figure.recordSize, "1", figure.unit}}};
        std::string out;
        appendCsvRows(out, run);
        EXPECT_EQ(out, "d.log,1,2,orvane,,,," + figure.name + "," + figure.recordSize + ",1," + figure.unit + "\n")
            << figure.name;
    }
}

TEST(CsvFormat, LabelsNotMarkedPlainAreQuotedWhereTheyNeedIt)
{
    Report run{"veskar", "v.log", 1, 2, "", "", "", {Figure{"a,b", "", "1", "s\"x"}}};
    std::string out;
    appendCsvRows(out, run);
    EXPECT_EQ(out, "v.log,1,2,veskar,,,,\"a,b\",,1,\"s\"\"x\"\n");
}

}  // namespace
