// The two arrays after each step of the memory exercise, checked on the real static arrays
// against states the test computes on its own: it replays the generator rule with its own
// arithmetic rather than asking the code under test what it drew.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "system/memory_tests.h"
#include "system/processor_tests.h"

namespace {

constexpr int recordCount = 2048;
constexpr int recordSize = 512;
constexpr int arrayBytes = recordCount * recordSize;

using Image = std::vector<unsigned char>;

struct Replay {
    std::uint32_t state = 0;
    int draws = 0;

    int next()
    {
        ++draws;
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7FFFu);
    }
};

// Every record the same: `length` bytes of `value`, the rest zero.
Image uniformImage(unsigned char value, int length)
{
    Image image(arrayBytes, 0);
    for (int record = 0; record < recordCount; ++record)
        std::memset(image.data() + record * recordSize, value, static_cast<std::size_t>(length));
    return image;
}

// Names the first record and byte where the array differs from the expected image.
std::string differenceFrom(const char* array, const Image& expected)
{
    for (int i = 0; i < arrayBytes; ++i) {
        const unsigned char actual = static_cast<unsigned char>(array[i]);
        if (actual != expected[i])
            return "record " + std::to_string(i / recordSize) + ", byte " + std::to_string(i % recordSize) +
                   ": " + std::to_string(actual) + " instead of " + std::to_string(expected[i]);
    }
    return "";
}

// The refill values v(i) for seed 1994: one draw per record, divided by 129.
std::vector<int> refillValues()
{
    Replay replay{1994};
    std::vector<int> values;
    for (int record = 0; record < recordCount; ++record)
        values.push_back(replay.next() / 129);
    return values;
}

char* recordAddress(char* array, int record)
{
    return array + record * recordSize;
}

class MemorySteps : public testing::Test {
protected:
    // Leftovers the clearing must remove, and a generator far from its seeds.
    void SetUp() override
    {
        std::memset(arrayA, 0x55, sizeof arrayA);
        std::memset(arrayB, 0x55, sizeof arrayB);
        reseedLcg(memoryGenerator, 77);
    }

    // The steps before the one under test, in the program's order, with the program's counts.
    void runUpTo(int steps)
    {
        testing::internal::CaptureStdout();
        reseedLcg(memoryGenerator, refillSeed);
        clearArrays();
        TestTiming create{0.0, 50};
        TestTiming copy{0.0, 100};
        if (steps >= 1)
            runCreateTest(create);
        if (steps >= 2)
            runCopyTest(copy);
        if (steps >= 3)
            refillArrays();
        output = testing::internal::GetCapturedStdout();
    }

    std::string output;
};

TEST_F(MemorySteps, ClearingZeroesBothArrays)
{
    runUpTo(0);
    EXPECT_EQ(differenceFrom(arrayA, Image(arrayBytes, 0)), "");
    EXPECT_EQ(differenceFrom(arrayB, Image(arrayBytes, 0)), "");
}

TEST_F(MemorySteps, CreateFillsEveryRecordButItsLastByte)
{
    runUpTo(1);
    EXPECT_EQ(differenceFrom(arrayA, uniformImage(0x46, 511)), "") << "arrayA";
    EXPECT_EQ(differenceFrom(arrayB, uniformImage(0x61, 511)), "") << "arrayB";
    EXPECT_EQ(lastRecord, recordAddress(arrayB, 2047));
    EXPECT_EQ(outerCounter, 50);
    EXPECT_EQ(loopCounter, 2048);
    EXPECT_EQ(output, "");
}

TEST_F(MemorySteps, CreateWithoutPassesWritesNothing)
{
    runUpTo(0);
    lastRecord = nullptr;
    TestTiming create{0.0, 0};
    runCreateTest(create);
    EXPECT_EQ(differenceFrom(arrayA, Image(arrayBytes, 0)), "");
    EXPECT_EQ(lastRecord, nullptr);
}

TEST_F(MemorySteps, CopyWritesArrayAFromArrayB)
{
    runUpTo(2);
    EXPECT_EQ(differenceFrom(arrayA, uniformImage(0x61, 511)), "") << "arrayA";
    EXPECT_EQ(differenceFrom(arrayB, uniformImage(0x61, 511)), "") << "arrayB";
    EXPECT_EQ(lastRecord, recordAddress(arrayA, 2047));
    EXPECT_EQ(outerCounter, 100);
    EXPECT_EQ(output, "Copying array data....\n");
}

TEST_F(MemorySteps, RefillDrawsOneValuePerRecordFromSeed1994)
{
    runUpTo(3);
    const std::vector<int> values = refillValues();
    // Known values, so the replay itself is checked too.
    EXPECT_EQ(values[0], 163);
    EXPECT_EQ(values[1], 179);
    EXPECT_EQ(values[2], 242);
    std::vector<int> empty;
    for (int record = 0; record < recordCount; ++record)
        if (values[record] == 0)
            empty.push_back(record);
    EXPECT_EQ(empty, (std::vector<int>{215, 534, 922, 979, 1680}));

    Image expectedA(arrayBytes, 0);
    Image expectedB(arrayBytes, 0);
    for (int record = 0; record < recordCount; ++record) {
        std::memset(expectedA.data() + record * recordSize, values[record], 511);
        std::memset(expectedB.data() + record * recordSize, 255 - values[record], 511);
    }
    EXPECT_EQ(differenceFrom(arrayA, expectedA), "") << "arrayA";
    EXPECT_EQ(differenceFrom(arrayB, expectedB), "") << "arrayB";
    EXPECT_EQ(static_cast<unsigned char>(arrayB[2 * recordSize]), 13);
    EXPECT_EQ(static_cast<unsigned char>(arrayB[215 * recordSize + 510]), 0xFF);
    EXPECT_EQ(outerCounter, values[2047]);
    EXPECT_EQ(lastRecord, recordAddress(arrayB, 2047));
    Replay oneDrawPerRecord{1994};
    for (int record = 0; record < recordCount; ++record)
        oneDrawPerRecord.next();
    EXPECT_EQ(memoryGenerator.state, oneDrawPerRecord.state) << "exactly one draw per record";
    EXPECT_EQ(output, "Copying array data....\nArrays being refilled....\n");
}

// Which records the moves pick is visible in arrayB: a picked record holds arrayA's string, an
// unpicked one still its refill. With 100 passes every record is picked; with one pass many are
// not, so that row shows the order of picks as well.
TEST_F(MemorySteps, RandomCopyMovesRecordsFromArrayAToArrayB)
{
    struct MoveCase {
        const char* row;
        std::int32_t count;
    };
    const MoveCase cases[] = {{"the program's 100 passes", 100}, {"one pass", 1}};
    const std::vector<int> values = refillValues();
    for (const MoveCase& row : cases) {
        runUpTo(3);
        Image expectedB(arrayBytes, 0);
        for (int record = 0; record < recordCount; ++record)
            std::memset(expectedB.data() + record * recordSize, 255 - values[record], 511);
        Replay replay{1961};
        std::set<int> picked;
        std::vector<int> firstPicks;
        int emptyMoves = 0;
        int lastPick = -1;
        const int moves = row.count * recordCount;
        for (int move = 0; move < moves; ++move) {
            int record = replay.next() / 14;
            while (record >= recordCount)
                record = replay.next() / 14;
            if (firstPicks.size() < 4)
                firstPicks.push_back(record);
            picked.insert(record);
            emptyMoves += values[record] == 0 ? 1 : 0;
            lastPick = record;
            // The string and its terminating zero land over the record's start; an empty
            // string brings only the zero.
            const int length = values[record] == 0 ? 0 : 511;
            std::memset(expectedB.data() + record * recordSize, values[record], static_cast<std::size_t>(length));
            expectedB[record * recordSize + length] = 0;
        }
        if (row.count == 100) {
            EXPECT_EQ(firstPicks, (std::vector<int>{1610, 1232, 1941, 697}));
            EXPECT_EQ(replay.draws, 233751);
            EXPECT_EQ(replay.draws - moves, 28951) << "rejected draws";
            EXPECT_EQ(emptyMoves, 517);
            EXPECT_EQ(picked.size(), 2048u) << "every record is picked";
        } else {
            EXPECT_LT(picked.size(), 2048u) << row.row << ": the case must leave records unpicked";
        }

        testing::internal::CaptureStdout();
        TestTiming randomCopy{0.0, row.count};
        runRandomCopyTest(randomCopy);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Random array data moves....\n") << row.row;

        EXPECT_EQ(differenceFrom(arrayB, expectedB), "") << row.row << ": arrayB";
        Image expectedA(arrayBytes, 0);
        for (int record = 0; record < recordCount; ++record)
            std::memset(expectedA.data() + record * recordSize, values[record], 511);
        EXPECT_EQ(differenceFrom(arrayA, expectedA), "") << row.row << ": arrayA stays as refilled";
        EXPECT_EQ(memoryGenerator.state, replay.state) << row.row << ": draws made, rejected ones included";
        EXPECT_EQ(loopCounter, moves) << row.row;
        EXPECT_EQ(lastRecord, recordAddress(arrayB, lastPick)) << row.row;
    }
}

}  // namespace
