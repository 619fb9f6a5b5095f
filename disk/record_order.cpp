// Each candidate is a generator value divided by 32767 div recordCount. Dividing 32767 (the largest
// value) rather than 32768 is what the stored logs were made with: with 4096 records the divisor
// is 7, not 8, and candidates from recordCount up are refused and drawn again. Every accepted
// record number covers the same number (divisor) of generator values, so all are equally likely.
#include "disk/record_order.h"

#include "disk/record_size_steps.h"
#include "disk/run_settings.h"

namespace {

// The most records a step has (the largest file in the smallest records) and the fewest (the
// smallest file in the largest records).
constexpr std::int32_t largestRecordCount = largestFileSizeMB * (bytesPerMB / stepRecordSizes[0]);
constexpr std::int32_t smallestRecordCount =
    smallestFileSizeMB * (bytesPerMB / stepRecordSizes[recordSizeStepCount - 1]);

static_assert(largestLcgValue == 32767, "the divisor is taken from the generator's largest value");
// A divisor of 0 would divide by zero; with at most 20480 records it is at least 1.
static_assert(largestRecordCount <= 32767, "32767 / recordCount is at least 1");
// Records 1 to recordCount - 1 must hold one at least, or no draw is ever accepted.
static_assert(smallestRecordCount >= 2, "some record besides record 0 can be drawn");

}  // namespace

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
