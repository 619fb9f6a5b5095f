// What the parser makes of damaged, mixed and odd inputs: each damaged block is reported at its
// line and skipped, and everything around it is still read.
#include <gtest/gtest.h>

#include "results/tests/parse_collect.h"
#include "results/tests/report_samples.h"

namespace {

// Each test takes text printed by the real writers, cuts, alters or joins it, and passes it to
// parsedText, whose result holds the damage reports, the runs that were read and the number of
// blocks seen. The checks compare whole damage messages, so the line number, the row's name and
// the quoted text are all part of what is tested. Figures are compared as printed text through
// printedOf. Line numbers in the expected messages follow from the layout of the samples and move
// with it.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    // Names the missing text before replace throws std::out_of_range for npos, as happens when the
    // writer's wording changes. Just the first match is replaced.
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// The sample block begins with its empty line: the heading is line 2, the first row line 10.
TEST(ReportParser, DamagedBlocksAreReportedAtTheirLineAndSkipped)
{
    const std::string good = sampleLogBlock();
    // Passes of 20 ms here against 10 ms in the good block tell the two apart: the surviving run
    // must show 0.01 seconds, where the damaged one would show 0.02.
    const std::string block = sampleLogBlock(20);
    struct DamageCase {
        const char* row;
        std::string damaged;
        std::string expected;  // the damage report, "LINE: what"
    };
    const DamageCase cases[] = {
        {"cut short before its rates", block.substr(0, block.find("Total KBytes/sec")),
         "17: the block of line 2 is cut short: '' is not the 'Total KBytes/sec:' row"},
        {"a seconds field that is no number", replaced(block, "    0.02      0.02      0.02", "    0.02      0.x2      0.02"),
         "10: the 'Sequential Writes:' row: field 2 is not a number: '0.x2'"},
        {"n/a where seconds belong", replaced(block, "Total Time(secs.):     0.08", "Total Time(secs.):      n/a"),
         "15: the 'Total Time(secs.):' row: field 1 is not a number: 'n/a'"},
        {"a field out of its column", replaced(block, "Sequential Reads:      0.02", "Sequential Reads:     0.02 "),
         "11: the 'Sequential Reads:' row: field 1 is not a number: '0.02'"},
        {"a date that is none", replaced(block, "Tue Dec 22", "Tue Dez 22"),
         "2: the 'DISK I/O results' heading: 'Tue Dez 22 13:01:19 2026' is not a date and time"},
        {"a heading without its drive", replaced(block, "on drive D", "on drive"),
         "2: the 'DISK I/O results' heading is damaged: 'DISK I/O results for 2 MB file on drive ...'"},
        {"a line dropped", replaced(block, "Random Writes", "Random Wrote"),
         "12: the block of line 2 is cut short: 'Random Wrote:         0.02      0.02    ...' is not the 'Random Writes:' row"},
    };
    for (const DamageCase& row : cases) {
        // The damaged block first, then a good one: the good one is still read.
        const ParsedText parsed = parsedText(row.damaged + good);
        ASSERT_EQ(parsed.damage.size(), 1u) << row.row;
        EXPECT_EQ(parsed.damage[0], row.expected) << row.row;
        ASSERT_EQ(parsed.runs.size(), 1u) << row.row;
        EXPECT_EQ(printedOf(parsed.runs[0], "seq_write", "512", "s"), "0.01") << row.row;
        // The damaged block is counted too, though it gives no run.
        EXPECT_EQ(parsed.blocks, 2) << row.row;
    }
}

TEST(ReportParser, ABlockCutShortAtTheEndIsReported)
{
    const std::string block = sampleLogBlock();
    const ParsedText parsed = parsedText(block.substr(0, block.find("Random Reads")));
    ASSERT_EQ(parsed.damage.size(), 1u);
    EXPECT_EQ(parsed.damage[0], "12: the block of line 2 is cut short: the input ends before the 'Random Reads:' row");
    EXPECT_TRUE(parsed.runs.empty());
}

TEST(ReportParser, ReadsAnyMixWithTextBetween)
{
    const std::string text = "$ orvane d 2\n" + sampleLogBlock() + "C:\\> veskar\nVESKAR Version 2.00.10 BETA\n" +
                             sampleSystemOutput() + "\n" + withCrLf(sampleLogBlock(30)) + withCrLf(sampleSystemOutput(0));
    const ParsedText parsed = parsedText(text, "mixed.txt");
    // The message after << is evaluated when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(parsed.damage.empty()) << parsed.damage.front();
    ASSERT_EQ(parsed.runs.size(), 4u);
    const char* const programs[] = {"orvane", "veskar", "orvane", "veskar"};
    for (std::size_t at = 0; at < 4; ++at) {
        EXPECT_EQ(parsed.runs[at].program, programs[at]);
        // Blocks are numbered from 1 through the whole input, across both programs.
        EXPECT_EQ(parsed.runs[at].block, static_cast<long long>(at + 1));
        EXPECT_EQ(parsed.runs[at].source, "mixed.txt");
    }
    EXPECT_EQ(parsed.runs[0].line, 3);
    EXPECT_EQ(parsed.runs[0].started, "2026-12-22T13:01:19");
    EXPECT_EQ(parsed.runs[0].drive, "D");
    EXPECT_EQ(parsed.runs[0].fileMb, "2");
    EXPECT_EQ(printedOf(parsed.runs[1], "calibration", "", "count"), "72233520");
    // The sample's run lasts from 100 to 3460 ms, which is 3360 ms.
    EXPECT_EQ(printedOf(parsed.runs[1], "elapsed", "", "s"), "3.360");
    // Four passes of 30 ms each.
    EXPECT_EQ(printedOf(parsed.runs[2], "size_total", "16384", "s"), "0.12");
    // A 0 ms test: 0.000 seconds and no rate.
    EXPECT_EQ(printedOf(parsed.runs[3], "copy_array", "", "s"), "0.000");
    // An empty text stands for a figure that was printed as "n/a".
    EXPECT_EQ(printedOf(parsed.runs[3], "copy_array", "", "B/s"), "");
    EXPECT_EQ(printedOf(parsed.runs[3], "total", "", "op/s"), "");
}

TEST(ReportParser, TheCalibrationLineBelongsToTheNextReportOnly)
{
    const std::string output = sampleSystemOutput();
    // Starts at the newline before the report, which leaves the calibration lines out, so the
    // second report has no count of its own.
    const std::string report = output.substr(output.find("\nTotal elapsed"));
    const ParsedText parsed = parsedText(output + report);
    ASSERT_EQ(parsed.runs.size(), 2u);
    // Seven tests with seconds and op/s give 14 figures, three of them add B/s, and the total's
    // seconds and op/s and the elapsed time make 20. The calibration count is the 21st.
    EXPECT_EQ(parsed.runs[0].figures.size(), 21u);
    EXPECT_EQ(parsed.runs[1].figures.size(), 20u);
}

TEST(ReportParser, ACalibrationCountIsNeverCarriedPastAnotherBlock)
{
    const std::string output = sampleSystemOutput();
    const std::string calibration = output.substr(0, output.find("\nTotal elapsed"));
    const std::string report = output.substr(output.find("\nTotal elapsed"));
    const std::string cutReport = report.substr(0, report.find("Multiply"));
    struct CarryCase {
        const char* row;
        std::string text;
        std::size_t lastFigures;  // of the last report: 20, or 21 with a calibration count
    };
    // A count waits for the next block of either program and is used up by it, even when that
    // block is cut short. The last row gets 21 because its report brings its own calibration line
    // after the orvane block.
    const CarryCase cases[] = {
        {"its own report", calibration + report, 21},
        {"an orvane block between", calibration + sampleLogBlock() + report, 20},
        {"a veskar report cut short between", calibration + cutReport + report, 20},
        {"a report after an orvane block of its own", calibration + sampleLogBlock() + output, 21},
    };
    for (const CarryCase& row : cases) {
        const ParsedText parsed = parsedText(row.text);
        // Stops the test here if nothing was read, since back() on an empty list is undefined.
        ASSERT_FALSE(parsed.runs.empty()) << row.row;
        EXPECT_EQ(parsed.runs.back().figures.size(), row.lastFigures) << row.row;
    }
}

// A number printf never prints was edited by hand: it would read back other than it shows.
TEST(ReportParser, NumbersAreReadOnlyAsPrintfPrintsThem)
{
    const std::string block = sampleLogBlock(20);
    // The largest double is about 1.8e308 and has 309 digits. So 400 nines are out of range, while
    // the 308 nines of the last row, just under 1e308, still fit.
    const std::string nines(400, '9');
    struct NumberCase {
        const char* row;
        std::string text;
        std::string damage;  // "" when the block is read
    };
    // The size of twenty nines is above the 9223372036854775807 of a 64-bit long and is reported
    // as no number, unlike the rate, which is reported as out of range.
    const NumberCase cases[] = {
        {"a file size with a leading zero", replaced(block, "for 2 MB", "for 02 MB"),
         "2: the 'DISK I/O results' heading: field 1 is not a number: '02'"},
        {"a file size beyond a long", replaced(block, "for 2 MB", "for 99999999999999999999 MB"),
         "2: the 'DISK I/O results' heading: field 1 is not a number: '99999999999999999999'"},
        {"a rate beyond a double", replaced(block, "rate was:   256000", "rate was: " + nines),
         "6: the 'Total transfer rate' line: field 1 is out of range: '" + nines.substr(0, 40) + "...'"},
        {"seconds with a leading zero", replaced(block, "time excluding overhead was:   0.48", "time excluding overhead was:  00.48"),
         "5: the 'Total elapsed time' line: field 1 is not a number: '00.48'"},
        {"the largest rate a double holds", replaced(block, "rate was:   256000", "rate was: " + std::string(308, '9')), ""},
    };
    for (const NumberCase& row : cases) {
        const ParsedText parsed = parsedText(row.text);
        if (row.damage.empty()) {
            EXPECT_TRUE(parsed.damage.empty()) << row.row << ": " << parsed.damage.front();
            EXPECT_EQ(parsed.runs.size(), 1u) << row.row;
            continue;
        }
        ASSERT_EQ(parsed.damage.size(), 1u) << row.row;
        EXPECT_EQ(parsed.damage[0], row.damage) << row.row;
        EXPECT_TRUE(parsed.runs.empty()) << row.row;
    }
}

TEST(ReportParser, AHeadingInsideABlockStartsTheNextBlock)
{
    const std::string block = sampleLogBlock();
    const std::string cut = block.substr(0, block.find("Random Writes"));
    const ParsedText parsed = parsedText(cut + block);
    ASSERT_EQ(parsed.damage.size(), 1u);
    // The 38 characters end just after "cut short: ", so the wording of the rest is left open.
    EXPECT_EQ(parsed.damage[0].substr(0, 38), "12: the block of line 2 is cut short: ");
    ASSERT_EQ(parsed.runs.size(), 1u);
    EXPECT_EQ(parsed.runs[0].line, 13);
}

}  // namespace
