// Each candidate is a generator value divided by 32767 div recordCount. Dividing 32767 (the largest
// value) rather than 32768 is what the stored logs were made with: with 4096 records the divisor
// is 7, not 8, and candidates from recordCount up are refused and drawn again. Every accepted
// record number covers the same number (divisor) of generator values, so all are equally likely.
#include "disk/record_order.h"

void fillRecordOrder(std::int32_t* recordOrder, std::int32_t recordCount, Lcg& generator)
{
    const std::int32_t divisor = 32767 / recordCount;
    for (std::int32_t i = 0; i < recordCount; ++i) {
        std::int32_t candidate = 0;
        do {
            candidate = nextLcgValue(generator) / divisor;
        } while (candidate < 1 || candidate > recordCount - 1);
        recordOrder[i] = candidate;
    }
}
