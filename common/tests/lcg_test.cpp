// The generator's sequence is part of both programs' behaviour: check it against known values.
#include <gtest/gtest.h>

#include "common/lcg.h"

namespace {

struct SequenceCase {
    std::uint32_t seed;
    int expected[6];
};

// Seed 1 is the start-up state; 1994 and 1961 are the reseeds of the two programs.
const SequenceCase sequenceCases[] = {
    {1, {16838, 5758, 10113, 17515, 31051, 5627}},
    {1994, {21151, 23138, 31332, 21758, 25575, 29796}},
};

TEST(Lcg, FirstValuesAfterSeed)
{
    for (const SequenceCase& row : sequenceCases) {
        Lcg generator;
        reseedLcg(generator, row.seed);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(nextLcgValue(generator), row.expected[i]) << "seed " << row.seed << ", draw " << i;
    }
}

TEST(Lcg, StartsFromSeedOne)
{
    Lcg fresh;
    Lcg seeded;
    reseedLcg(seeded, 1);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(nextLcgValue(fresh), nextLcgValue(seeded)) << "draw " << i;
}

TEST(Lcg, ValuesStayWithinFifteenBits)
{
    Lcg generator;
    int smallest = 32767;
    int largest = 0;
    for (int i = 0; i < 200000; ++i) {
        const int value = nextLcgValue(generator);
        smallest = value < smallest ? value : smallest;
        largest = value > largest ? value : largest;
    }
    EXPECT_EQ(smallest, 0);
    EXPECT_EQ(largest, 32767);
}

}  // namespace
