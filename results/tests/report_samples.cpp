// The writers print to a temporary file, which is then read back whole.
#include "results/tests/report_samples.h"

#include <cstdio>

#include "system/system_report.h"
#include "testing/test_directory.h"

// Builds the inputs of the real writers, a pass table or a set of timings, and returns what they
// print as a string. The sample functions add the text that surrounds a report in a log or on
// screen.
std::string diskBlockText(const PassTable& table, const RunSettings& settings, const LocalTime& time)
{
    // tmpfile opens for writing and reading, so the same stream can be read back, and the file
    // goes when it is closed.
    std::FILE* out = std::tmpfile();
    writeResultsBlock(out, table, settings, time);
    return readAndCloseStream(out);
}

std::string systemReportText(const SystemTimings& timings, double runStartMs, double runEndMs)
{
    std::FILE* out = std::tmpfile();
    writeSystemReport(out, timings, runStartMs, runEndMs);
    return readAndCloseStream(out);
}

PassTable uniformPassTable(double passMs, int fileSizeMB)
{
    PassTable table;
    const double fileBytes = fileSizeMB * 1048576.0;
    for (int slot = 0; slot < passSlotCount; ++slot) {
        table.slots[slot].elapsedMs = passMs;
        // In each group of four, the two sequential passes count the file four times and the two
        // random ones once: 8388608 and 2097152 bytes for 2 MB.
        table.slots[slot].byteCount = slot % 4 < 2 ? 4 * fileBytes : fileBytes;
    }
    table.slotIndex = passSlotCount;
    return table;
}

std::string sampleLogBlock(double passMs)
{
    // Months count from 0 and weekdays from Sunday as 0, so 11 and 2 print as Dec and Tue.
    return diskBlockText(uniformPassTable(passMs, 2), RunSettings{'d', 2, 1}, LocalTime{2026, 11, 22, 2, 13, 1, 19}) +
           std::string(79, '=') + "\n";
}

std::string sampleSystemOutput(double testMs)
{
    SystemTimings timings;
    setTestCounts(timings);
    for (TestTiming& entry : timings.entries)
        entry.elapsedMs = testMs;
    return "Trying to determine floating point test to run, please wait...\n"
           "In 3 seconds 72233520 tests were completed...\n"
           "Executing 50000000 floating point...\n" +
           systemReportText(timings, 100, 3460);
}

std::string withCrLf(const std::string& text)
{
    std::string result;
    for (char c : text) {
        // Expects LF ends; a CR already there would be doubled.
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}
