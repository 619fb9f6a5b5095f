// CSV rows: the columns in order, and RFC 4180 quoting exactly where a field needs it.
#include <gtest/gtest.h>

#include "results/csv_format.h"

namespace {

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
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
    };
    for (const FieldCase& row : cases)
        EXPECT_EQ(csvField(row.text), row.field) << row.text;
}

TEST(CsvFormat, ARowPerFigureInTheHeadersOrder)
{
    const RunRecord run{"orvane", "d,1.log", 3, 41, "2026-12-22T13:01:19", "D", "2",
                        {Figure{"seq_write", "512", "0.02", "s"}, Figure{"total_rate", "", "", "KB/s"}}};
    std::string out;
    appendCsvRows(out, run);
    EXPECT_EQ(out,
              "\"d,1.log\",3,41,orvane,2026-12-22T13:01:19,D,2,seq_write,512,0.02,s\n"
              "\"d,1.log\",3,41,orvane,2026-12-22T13:01:19,D,2,total_rate,,,KB/s\n");
}

}  // namespace
