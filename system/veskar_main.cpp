// veskar: times an empty loop, integer additions and multiplications, floating-point
// multiplications and a memory exercise, then prints seconds and rates. It takes no input.
//
// The console is checked between the tests, never inside one: after each, a failed print is
// kept with its reason, and a run whose output was lost ends with status 1 and says why on
// standard error.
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
    startConsole();
    SystemTimings timings;
    setTestCounts(timings);
    printBanner("VESKAR", "2.00.10 BETA");
    noteConsoleStream();
    noteConsoleWrite(std::printf("\nStarting CPU/System tests....\n"));
    runStartMs = static_cast<double>(msClock());

    runNullLoopTest(timings.entries[NullLoop]);
    noteConsoleStream();
    runIntegerAddTest(timings.entries[Integer]);
    noteConsoleStream();
    runMultiplyTest(timings.entries[Multiply]);
    noteConsoleStream();
    calibrateFloatingPointTest<msClock>(timings.entries[FloatingPoint]);
    noteConsoleStream();
    runFloatingPointTest(timings.entries[FloatingPoint]);
    noteConsoleStream();

    runMemoryTests(timings);
    noteConsoleStream();

    writeSystemReport(stdout, timings, runStartMs, static_cast<double>(msClock()));
    return finishConsole("veskar", 0);
}
