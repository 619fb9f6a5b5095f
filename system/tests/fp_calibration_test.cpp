// The calibration's decision with a clock whose readings the test scripts: where the window
// ends, what the printed count includes, and which count the floating-point test then gets.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "system/fp_calibration.h"

namespace {

// The calibration takes its clock as a plain function without arguments, so the script and the
// position in it have to live at namespace scope. Both are set again before each calibration; a
// position left over from the previous row would start the next one in the middle of its script.
std::vector<std::uint32_t> scriptedReadings;
std::size_t readingsTaken = 0;

struct ClockOverrun : std::runtime_error {
    ClockOverrun() : std::runtime_error("the calibration read the clock past its script") {}
};

std::uint32_t scriptedClock()
{
    // A calibration that misses the end of its window would otherwise index past the vector;
    // throwing turns that into a failure the test can report.
    if (readingsTaken == scriptedReadings.size())
        throw ClockOverrun();
    return scriptedReadings[readingsTaken++];
}

// A start reading, then one reading per iteration: all but the last inside the window.
std::vector<std::uint32_t> windowOf(std::uint32_t start, std::int32_t iterations, std::uint32_t lastOffset)
{
    std::vector<std::uint32_t> readings{start};
    // The remainder keeps each offset between 0 and 2999, so no reading before the last can end
    // the window, however many iterations are asked for. For 99999 iterations the script holds
    // 100000 readings: the start, 99998 from this loop and the closing one.
    for (std::int32_t i = 1; i < iterations; ++i)
        readings.push_back(start + static_cast<std::uint32_t>(i % 3000));
    readings.push_back(start + lastOffset);
    return readings;
}

struct CalibrationCase {
    const char* row;
    std::vector<std::uint32_t> readings;
    std::int32_t expectedIterations;
    std::int32_t expectedCount;
};

TEST(FloatingPointCalibration, DecidesTheFloatingPointCount)
{
    const CalibrationCase cases[] = {
        {"99999 iterations give the short test", windowOf(0, 99999, 3000), 99999, 1000000},
        {"100000 iterations keep the full test", windowOf(0, 100000, 3000), 100000, 50000000},
        {"2999 ms goes on, 3000 ms stops", {1000, 3999, 4000}, 2, 1000000},
        {"a reading long past the window still ends it", {1000, 2000, 90000}, 2, 1000000},
        {"the first iteration runs before any comparison", {5, 1000000}, 1, 1000000},
        // Converted as signed, 2147485000 would lie before the start and the loop would go on.
        {"readings above 2^31 are unsigned", {2147482000u, 2147484999u, 2147485000u}, 2, 1000000},
    };
    for (const CalibrationCase& row : cases) {
        scriptedReadings = row.readings;
        readingsTaken = 0;
        // The -3 here and the -1.0 below are values no row expects, so the checks pass only if the
        // calibration wrote both. The count starts at the full 50000000, which the row with 100000
        // iterations expects to find unchanged.
        loopCounter = -3;
        TestTiming floatingPoint{-1.0, cpuBaseCount / 2};
        testing::internal::CaptureStdout();
        try {
            calibrateFloatingPointTest<scriptedClock>(floatingPoint);
        } catch (const ClockOverrun& overrun) {
            // The capture has to be ended on this path too, because googletest allows only one at
            // a time and the next row starts its own.
            testing::internal::GetCapturedStdout();
            ADD_FAILURE() << row.row << ": " << overrun.what();
            continue;
        }
        const std::string expectedOutput = "Trying to determine floating point test to run, please wait...\n"
                                           "In 3 seconds " + std::to_string(row.expectedIterations) +
                                           " tests were completed...\n";
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expectedOutput) << row.row;
        // Reading too often already throws, so what this adds is catching a window that ends
        // early.
        EXPECT_EQ(readingsTaken, row.readings.size()) << row.row << ": every scripted reading is taken";
        EXPECT_EQ(loopCounter, row.expectedIterations) << row.row;
        EXPECT_EQ(floatingPoint.count, row.expectedCount) << row.row;
        EXPECT_EQ(floatingPoint.elapsedMs, static_cast<double>(row.readings.front()))
            << row.row << ": the entry holds the calibration start";
    }
}

// Unlike the timed loop, the calibration rounds its product to single precision every time.
TEST(FloatingPointCalibration, RoundsTheProductEveryIteration)
{
    float roundedEachTime = 1.0f;
    double keptInDouble = 1.0;
    for (int i = 0; i < 10; ++i) {
        roundedEachTime = static_cast<float>(static_cast<double>(roundedEachTime) * 2.3);
        keptInDouble *= 2.3;
    }
    ASSERT_NE(roundedEachTime, static_cast<float>(keptInDouble)) << "the case must tell the two apart";

    // Ten iterations, to match the ten products worked out above.
    scriptedReadings = windowOf(0, 10, 3000);
    readingsTaken = 0;
    // From a start of 0 every product would be 0 and the rounding would not show.
    fpAccumulator = 1.0f;
    TestTiming floatingPoint{0.0, cpuBaseCount / 2};
    testing::internal::CaptureStdout();
    calibrateFloatingPointTest<scriptedClock>(floatingPoint);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fpAccumulator, roundedEachTime);
}

}  // namespace
