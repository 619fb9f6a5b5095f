// veskar's recorded readings mapped to the rows of its report. veskar reads its clock in a fixed
// order: once as the program starts (the platform's base), once for the run's start, twice per
// test before the calibration, once for the calibration's start and once in every one of its
// iterations, whose count its report prints, then twice per test after it and once for the run's
// end. So the calibration's count places every other reading, and a recorder that keeps the
// first and the last readings (clock_recorder.cpp, CLOCK_RECORDER_LAST) holds them all. The
// mapping is checked on every run against the report itself: each row's printed milliseconds
// must be the whole ticks between the readings it is mapped to.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "bench/recorded_readings.h"
#include "results/report/report.h"
#include "system/system_timings.h"

struct VeskarRecordedRun {
    std::array<double, systemTestCount> testMs{};       // each test's true length, in report order
    std::array<double, systemTestCount> startPhase{};   // where in its millisecond each started, 0 to 1
    double elapsedMs = 0.0;   // from the run's start reading to its end reading
    double runStartPhase = 0.0;
    long long calibrationCount = 0;  // the calibration's iterations, as its readings count them
};

// The run's true spans, or none with why in `why` where the readings do not fit its report.
std::optional<VeskarRecordedRun> veskarRecordedRun(const RecordedReadings& readings, const Report& report,
                                                   std::string& why);

// The name of the report's seconds row of a test ("null_loop", ...), from the figure table.
std::string veskarTestName(SystemTest test);
