// The report's arithmetic keeps the order in which the figures have always been summed (slots
// 0 to 23, then seconds, then rates), so the doubles and their rounding match stored logs.
//
// A pass can end before the millisecond clock moves. A rate over 0 seconds has no value, so its
// field shows "n/a", right-aligned in the width of the number, and every label and field stays
// where it is; never inf or nan.
#include "disk/report.h"

#include "disk/print_status.h"
#include "disk/report_format.h"
#include "disk/timestamp.h"
#include "platform/console.h"
#include "platform/log_file.h"

namespace {

constexpr double msPerSecond = 1000.0;
constexpr double bytesPerKByte = 1024.0;

// Wide enough for any rate a pass can produce (bytes of at most 40 MB over at least 1 ms).
constexpr int rateFieldSize = 64;

char upperCased(char letter)
{
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

void formatStepRate(char (&field)[rateFieldSize], double kBytesPerSec, double seconds)
{
    if (seconds == 0.0)
        std::snprintf(field, sizeof field, diskMissingRateFormat, diskMissingRateText);
    else
        std::snprintf(field, sizeof field, stepRateFormat, kBytesPerSec);
}

double passSeconds(const PassTable& table, int stepIndex, PassKind kind)
{
    return table.slots[passKindCount * stepIndex + kind].elapsedMs / msPerSecond;
}

}  // namespace

ReportFigures computeReportFigures(const PassTable& table)
{
    ReportFigures figures;
    double totalMs = 0.0;
    double totalBytes = 0.0;
    for (const PassResult& slot : table.slots)
        totalMs += slot.elapsedMs;
    figures.totalSeconds = totalMs / msPerSecond;
    for (const PassResult& slot : table.slots)
        totalBytes += slot.byteCount;
    if (figures.totalSeconds != 0.0)
        figures.totalRate = totalBytes / figures.totalSeconds;

    for (int k = 0; k < recordSizeStepCount; ++k) {
        const PassResult* step = &table.slots[passKindCount * k];
        const double stepMs = ((step[0].elapsedMs + step[1].elapsedMs) + step[2].elapsedMs) + step[3].elapsedMs;
        const double stepBytes = ((step[0].byteCount + step[1].byteCount) + step[2].byteCount) + step[3].byteCount;
        figures.stepSeconds[k] = stepMs / msPerSecond;
        if (figures.stepSeconds[k] != 0.0)
            figures.stepKBytesPerSec[k] = stepBytes / figures.stepSeconds[k] / bytesPerKByte;
    }
    return figures;
}

bool writeResultsBlock(std::FILE* out, const PassTable& table, const RunSettings& settings,
                       const LocalTime& runTimestamp)
{
    const ReportFigures figures = computeReportFigures(table);
    char timestamp[timestampTextSize];
    formatTimestamp(runTimestamp, timestamp);

    // Every line is written even after a failed one; the caller decides whether failures count.
    bool written = true;
    written &= std::fprintf(out, resultsHeadingFormat, static_cast<int>(settings.fileSizeMB),
                            upperCased(settings.driveLetter), timestamp) >= 0;
    written &= std::fprintf(out, totalSecondsFormat, figures.totalSeconds) >= 0;
    if (figures.totalSeconds == 0.0)
        written &= std::fprintf(out, totalRateMissingFormat, diskMissingRateText) >= 0;
    else
        written &= std::fprintf(out, totalRateFormat, figures.totalRate / bytesPerKByte) >= 0;
    written &= std::fprintf(out, "%s", recordSizeHeaderLine) >= 0;
    written &= std::fprintf(out, "%s", recordSizeRuleLine) >= 0;

    for (int kind = SequentialWrite; kind <= RandomRead; ++kind) {
        const PassKind row = static_cast<PassKind>(kind);
        written &= std::fprintf(out, passRowFormats[kind], passSeconds(table, 0, row), passSeconds(table, 1, row),
                                passSeconds(table, 2, row), passSeconds(table, 3, row), passSeconds(table, 4, row),
                                passSeconds(table, 5, row)) >= 0;
    }

    const double* seconds = figures.stepSeconds;
    written &= std::fprintf(out, stepSecondsFormat, seconds[0], seconds[1], seconds[2], seconds[3], seconds[4],
                            seconds[5]) >= 0;

    char rates[recordSizeStepCount][rateFieldSize];
    for (int k = 0; k < recordSizeStepCount; ++k)
        formatStepRate(rates[k], figures.stepKBytesPerSec[k], figures.stepSeconds[k]);
    written &= std::fprintf(out, stepRatesFormat, rates[0], rates[1], rates[2], rates[3], rates[4], rates[5]) >= 0;
    return written;
}

int writeReport(const PassTable& table, const RunSettings& settings, const LocalTime& runTimestamp,
                const char* logFileName)
{
    if (settings.logToFile == 0) {
        // A block the console lost is kept, with its reason, for the end of the run, where it is
        // told on standard error and turns the status to 1.
        if (!writeResultsBlock(stdout, table, settings, runTimestamp))
            noteConsoleWrite(-1);
        return 0;
    }

    LogFile log;
    if (!openLogFile(logFileName, log)) {
        printStatus("\nERROR OPENING LOG FILE...\n");
        return 1;
    }
    // Every write, the flush and the close are checked: a full drive or a failing device would
    // otherwise lose the results while the run reports success. A block that did not get in
    // whole is taken out again, since a cut block would read as damage in every later reading
    // of the log.
    bool written = writeResultsBlock(log.stream, table, settings, runTimestamp);
    written &= std::fprintf(log.stream, "===============================================================================\n") >= 0;
    if (!closeLogFile(log, written)) {
        printStatus("\nERROR WRITING TO LOG FILE...\n");
        return 1;
    }
    printStatus("\nTESTS COMPLETE, SEE LOG FILE...\n");
    return 0;
}
