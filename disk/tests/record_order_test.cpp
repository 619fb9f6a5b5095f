// The record order of the random passes against record numbers worked out by hand from the
// generator's known values.
#include <gtest/gtest.h>

#include <vector>

#include "disk/record_order.h"

namespace {

struct OrderCase {
    const char* row;
    std::uint32_t seed;
    std::int32_t recordCount;
    std::vector<std::int32_t> firstEntries;
};

const OrderCase orderCases[] = {
    // divisor 7 (32767 div 4096, not 8): 16838 5758 10113 17515 give 2405 822 1444 2502;
    // 31051 gives 4435, refused (not below 4096), then 5627 gives 803.
    {"2 MB, 512-byte records, start-up state", 1, 4096, {2405, 822, 1444, 2502, 803}},
    // divisor 15: 21151 23138 31332 21758 give 1410 1542, a refused 2088, then 1450.
    {"2 MB, 1024-byte records, seed 1994", 1994, 2048, {1410, 1542, 1450}},
    // divisor 1: the value is the record number; 31051 is refused (not below 20480).
    {"10 MB, 512-byte records", 1, 20480, {16838, 5758, 10113, 17515, 5627}},
    // From this state the next values are 0, 0, 21468, 9988, 22117, 3498: zero is no record.
    {"10 MB, 512-byte records, zeros refused", 4235699843u, 20480, {9988, 3498}},
    // divisor 511: 21151 23138 31332 21758 25575 29796 give 41 45 61 42 50 58.
    {"1 MB, 16384-byte records", 1994, 64, {41, 45, 61, 42, 50, 58}},
};

TEST(RecordOrder, FirstEntriesFromKnownGeneratorValues)
{
    for (const OrderCase& row : orderCases) {
        Lcg generator;
        reseedLcg(generator, row.seed);
        std::vector<std::int32_t> order(static_cast<std::size_t>(row.recordCount), -1);
        fillRecordOrder(order.data(), row.recordCount, generator);
        for (std::size_t i = 0; i < row.firstEntries.size(); ++i)
            EXPECT_EQ(order[i], row.firstEntries[i]) << row.row << ", entry " << i;
        for (std::size_t i = 0; i < order.size(); ++i)
            ASSERT_TRUE(order[i] >= 1 && order[i] < row.recordCount)
                << row.row << ": entry " << i << " is " << order[i] << ", outside 1 to " << row.recordCount - 1;
    }
}

TEST(RecordOrder, SixtyFourRecordsReachEveryRecordButTheFirst)
{
    // 64 draws cannot cover 63 records, but repeated fills from one generator must reach each.
    Lcg generator;
    reseedLcg(generator, 1994);
    std::vector<int> visits(64, 0);
    std::int32_t order[64];
    for (int fill = 0; fill < 20; ++fill) {
        fillRecordOrder(order, 64, generator);
        for (std::int32_t record : order)
            ++visits[static_cast<std::size_t>(record)];
    }
    EXPECT_EQ(visits[0], 0) << "record 0 is never visited";
    for (std::size_t record = 1; record < visits.size(); ++record)
        EXPECT_GT(visits[record], 0) << "record " << record;
}

}  // namespace
