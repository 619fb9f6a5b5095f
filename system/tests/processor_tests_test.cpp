// The processor loops do every iteration and leave the end values the rest of the run relies
// on: the counter, the product modulo 2^32, and a running value that stays at double precision.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "system/processor_tests.h"

namespace {

struct LoopCase {
    const char* row;
    void (*run)(TestTiming&);
    std::int32_t count;
    std::int32_t expectedCounter;
    const char* expectedMessage;
};

const LoopCase loopCases[] = {
    {"null loop", runNullLoopTest, 200000000, 200000000, "Executing 200000000 null loops instructions...\n"},
    {"null loop of 0", runNullLoopTest, 0, 0, "Executing 0 null loops instructions...\n"},
    {"integer adds", runIntegerAddTest, 100000000, 100000000, "Executing 100000000 integer adds...\n"},
    // The add comes before the compare: a count of 0 still adds once.
    {"integer adds of 0", runIntegerAddTest, 0, 1, "Executing 0 integer adds...\n"},
    {"multiply", runMultiplyTest, 100000000, 100000000, "Executing 100000000 integer multiplication...\n"},
    {"multiply of 0", runMultiplyTest, 0, 0, "Executing 0 integer multiplication...\n"},
    {"floating point", runFloatingPointTest, 50000000, 50000000, "Executing 50000000 floating point...\n"},
    {"short floating point", runFloatingPointTest, 1000000, 1000000, "Executing 1000000 floating point...\n"},
};

TEST(ProcessorLoops, LeaveTheirFinalCountInLoopCounter)
{
    for (const LoopCase& row : loopCases) {
        loopCounter = -7;
        TestTiming timing{-1.0, row.count};
        testing::internal::CaptureStdout();
        row.run(timing);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.expectedMessage) << row.row;
        EXPECT_EQ(loopCounter, row.expectedCounter) << row.row;
        EXPECT_EQ(timing.count, row.count) << row.row;
        EXPECT_GE(timing.elapsedMs, 0.0) << row.row << ": elapsedMs must be end minus start";
        EXPECT_LT(timing.elapsedMs, 600000.0) << row.row << ": elapsedMs must be end minus start";
    }
}

TEST(ProcessorLoops, MultiplyKeepsTheProductModuloTwoToThe32)
{
    struct ProductCase {
        std::int32_t count;
        std::uint32_t expectedProduct;
    };
    const ProductCase cases[] = {{100000000, 3095854081u}, {14, 1808548329u}, {3, 125u}, {0, 1u}};
    for (const ProductCase& row : cases) {
        intProduct = 0;
        TestTiming timing{0.0, row.count};
        testing::internal::CaptureStdout();
        runMultiplyTest(timing);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(intProduct, row.expectedProduct) << "count " << row.count;
    }
}

// The loop must not round to single precision between iterations: from 1.0, ten multiplications
// kept in double and rounded once differ from ten rounded one by one.
TEST(ProcessorLoops, FloatingPointRoundsToSinglePrecisionOnlyAtTheEnd)
{
    double keptInDouble = 1.0;
    float roundedEachTime = 1.0f;
    for (int i = 0; i < 10; ++i) {
        keptInDouble *= 2.3;
        roundedEachTime = static_cast<float>(static_cast<double>(roundedEachTime) * 2.3);
    }
    ASSERT_NE(static_cast<float>(keptInDouble), roundedEachTime) << "the case must tell the two apart";

    struct ValueCase {
        const char* row;
        float start;
        std::int32_t count;
        float expected;
    };
    const ValueCase cases[] = {
        {"from 1.0, ten multiplications", 1.0f, 10, static_cast<float>(keptInDouble)},
        {"the run's own start value", 0.0f, 50000000, 0.0f},
    };
    for (const ValueCase& row : cases) {
        fpAccumulator = row.start;
        TestTiming timing{0.0, row.count};
        testing::internal::CaptureStdout();
        runFloatingPointTest(timing);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(fpAccumulator, row.expected) << row.row;
    }
}

}  // namespace
