// The report lines. A test measured at 0 ms has no rate; its rate fields print "n/a" in the
// width a rate takes, so every label and column stays where it always is, and neither inf nor
// nan ever reaches the table. Each line is still one formatted write.
#include "system/system_report.h"

#include <cstdint>

#include "system/credited_work.h"
#include "system/report_format.h"

namespace {

constexpr double millisecondsPerSecond = 1000.0;

void writeRateRow(std::FILE* out, const RowFormats& formats, double seconds, double operations)
{
    if (seconds == 0.0)
        std::fprintf(out, formats.withoutRates, seconds, systemMissingRateText);
    else
        std::fprintf(out, formats.withRates, seconds, operations / seconds);
}

}  // namespace

void writeSystemReport(std::FILE* out, const SystemTimings& timings, double runStartMs, double runEndMs)
{
    std::fprintf(out, elapsedFormat, (runEndMs - runStartMs) / millisecondsPerSecond);
    std::fprintf(out, "%s", tableHeadingLine);
    std::fprintf(out, "%s", tableRuleLine);

    double operationSum = 0.0;
    for (int test = NullLoop; test <= FloatingPoint; ++test) {
        const TestTiming& timing = timings.entries[test];
        const double seconds = timing.elapsedMs / millisecondsPerSecond;
        writeRateRow(out, processorRowFormats[test], seconds, timing.count);
        operationSum += timing.count;
    }
    for (int test = CreateArrays; test <= RandomCopy; ++test) {
        const TestTiming& timing = timings.entries[test];
        const double seconds = timing.elapsedMs / millisecondsPerSecond;
        const CreditedWork work = creditedWork(static_cast<SystemTest>(test), timing.count);
        const RowFormats& formats = memoryRowFormats[test - CreateArrays];
        if (seconds == 0.0)
            std::fprintf(out, formats.withoutRates, seconds, systemMissingRateText, systemMissingRateText);
        else
            std::fprintf(out, formats.withRates, seconds, work.operations / seconds, work.bytes / seconds);
        operationSum += work.operations;
    }

    const TestTiming* entry = timings.entries;
    const double totalSeconds = ((entry[NullLoop].elapsedMs + entry[Integer].elapsedMs +
                                  entry[Multiply].elapsedMs + entry[FloatingPoint].elapsedMs) +
                                 (entry[CreateArrays].elapsedMs + entry[CopyArray].elapsedMs +
                                  entry[RandomCopy].elapsedMs)) /
                                millisecondsPerSecond;
    // The total is kept in single precision; both possible sums are exact there.
    const float totalOperations = static_cast<float>(operationSum);
    writeRateRow(out, totalRowFormats, totalSeconds, totalOperations);
}
