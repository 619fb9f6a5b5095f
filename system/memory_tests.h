// The memory exercise: two static arrays of 512-byte string records that are filled, copied,
// refilled from the generator and copied again record by record in a random order. Each step is
// a function of its own, so the tests can look at the arrays after every one of them.
#pragma once

#include <cstdint>

#include "common/lcg.h"
#include "system/system_timings.h"

inline constexpr int arraySize = 1048576;
inline constexpr int arrayRecordSize = 512;
inline constexpr int recordsPerArray = arraySize / arrayRecordSize;
static_assert(arraySize % arrayRecordSize == 0, "the records fill each array to its end");

inline constexpr std::uint32_t refillSeed = 1994;
inline constexpr std::uint32_t randomCopySeed = 1961;

extern char arrayA[arraySize];
extern char arrayB[arraySize];
extern char* volatile lastRecord;  // the record just written; its stores are part of the work
extern std::int32_t outerCounter;  // pass number, or the drawn byte value in the refill
extern Lcg memoryGenerator;

// The whole exercise in its order: messages, clearing, the three timed tests and the refill.
void runMemoryTests(SystemTimings& timings);

// The steps, in the order runMemoryTests takes them.
void printMemoryTestsHeader();
// The three timed tests are never inlined, for the same reason as the processor tests: the one
// copy that runs keeps its own name, so the folding guard can find and check it.
void clearArrays();
[[gnu::noinline]] void runCreateTest(TestTiming& timing);
[[gnu::noinline]] void runCopyTest(TestTiming& timing);
void refillArrays();
[[gnu::noinline]] void runRandomCopyTest(TestTiming& timing);
