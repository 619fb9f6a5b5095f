// veskar: times an empty loop, integer additions and multiplications, floating-point
// multiplications and a memory exercise, then prints seconds and rates. It takes no input.
#include <cstdio>

#include "common/banner.h"
#include "common/ms_clock.h"
#include "platform/console.h"
#include "system/fp_calibration.h"
#include "system/memory_tests.h"
#include "system/processor_tests.h"
#include "system/system_report.h"
#include "system/system_timings.h"

int main()
{
    makeStandardOutputUnbuffered();
    SystemTimings timings;
    setTestCounts(timings);
    printBanner("VESKAR", "2.00.10 BETA");
    std::printf("\nStarting CPU/System tests....\n");
    runStartMs = static_cast<double>(msClock());

    runNullLoopTest(timings.entries[NullLoop]);
    runIntegerAddTest(timings.entries[Integer]);
    runMultiplyTest(timings.entries[Multiply]);
    calibrateFloatingPointTest<msClock>(timings.entries[FloatingPoint]);
    runFloatingPointTest(timings.entries[FloatingPoint]);

    runMemoryTests(timings);

    writeSystemReport(stdout, timings, runStartMs, static_cast<double>(msClock()));
    return 0;
}
