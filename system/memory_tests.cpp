// The memory exercise steps. Fills and copies are the C library's memset and strcpy, called for
// real: this file is compiled without the compiler's built-in versions of the two (see
// system/CMakeLists.txt), so the optimiser can neither expand them inline nor reason about what
// they write. The empty memory barrier after each operation keeps the identical work of one
// pass from being merged with the next; it emits no instruction.
#include "system/memory_tests.h"

#include <cstdio>
#include <cstring>

#include "common/ms_clock.h"
#include "platform/optimizer_barrier.h"
#include "system/processor_tests.h"

char arrayA[arraySize];
char arrayB[arraySize];
char* volatile lastRecord = nullptr;
std::int32_t outerCounter = 0;
Lcg memoryGenerator;

namespace {

// A fill leaves the record's last byte alone, so every record stays a terminated string of at
// most 511 characters and no copy reaches into the next record.
constexpr std::size_t fillLength = arrayRecordSize - 1;

char* recordOf(char* array, int record)
{
    return array + static_cast<std::ptrdiff_t>(record) * arrayRecordSize;
}

void fillRecord(char* array, int record, int value)
{
    char* destination = recordOf(array, record);
    std::memset(destination, value, fillLength);
    lastRecord = destination;
    compilerMemoryBarrier();
}

void copyRecord(char* toArray, const char* fromArray, int record)
{
    char* destination = recordOf(toArray, record);
    std::strcpy(destination, fromArray + static_cast<std::ptrdiff_t>(record) * arrayRecordSize);
    lastRecord = destination;
    compilerMemoryBarrier();
}

}  // namespace

void printMemoryTestsHeader()
{
    std::printf("Begining memory exercise tests....\n");
    std::printf("Each array is %d bytes\n", arraySize);
    std::printf("Initializing arrays....\n");
}

void clearArrays()
{
    std::memset(arrayA, 0, sizeof arrayA);
    std::memset(arrayB, 0, sizeof arrayB);
}

void runCreateTest(TestTiming& timing)
{
    timing.elapsedMs = static_cast<double>(msClock());
    for (outerCounter = 0; outerCounter < timing.count; ++outerCounter) {
        for (loopCounter = 0; loopCounter < recordsPerArray; ++loopCounter) {
            fillRecord(arrayA, loopCounter, 'F');
            fillRecord(arrayB, loopCounter, 'a');
        }
    }
    timing.elapsedMs = static_cast<double>(msClock()) - timing.elapsedMs;
}

// The message is printed inside the timed span: the copy test has always been credited with it.
void runCopyTest(TestTiming& timing)
{
    timing.elapsedMs = static_cast<double>(msClock());
    std::printf("Copying array data....\n");
    for (outerCounter = 0; outerCounter < timing.count; ++outerCounter) {
        for (loopCounter = 0; loopCounter < recordsPerArray; ++loopCounter)
            copyRecord(arrayA, arrayB, loopCounter);
    }
    timing.elapsedMs = static_cast<double>(msClock()) - timing.elapsedMs;
}

// The largest draw, 32767, divides to 254, so the redraw never happens; it stays as the rule
// that keeps every value a byte the two arrays can hold as v and 255 - v.
constexpr int refillDrawDivisor = 129;
static_assert(largestLcgValue / refillDrawDivisor == 254, "every refill draw is a byte value the arrays can hold");

void refillArrays()
{
    std::printf("Arrays being refilled....\n");
    clearArrays();
    for (loopCounter = 0; loopCounter < recordsPerArray; ++loopCounter) {
        do {
            outerCounter = nextLcgValue(memoryGenerator) / refillDrawDivisor;
        } while (outerCounter < 0 || outerCounter > 254);
        fillRecord(arrayA, loopCounter, outerCounter);
        fillRecord(arrayB, loopCounter, 255 - outerCounter);
    }
}

// Draws of 28672 and above are redrawn rather than folded into range, so each record number
// stands for exactly 14 draw values and all records are equally likely. The draws, rejected ones
// included, are part of the timed work.
constexpr int recordDrawDivisor = 14;
static_assert(recordDrawDivisor * recordsPerArray <= largestLcgValue + 1,
              "every record stands for recordDrawDivisor draw values, the redrawn ones aside");

void runRandomCopyTest(TestTiming& timing)
{
    std::printf("Random array data moves....\n");
    reseedLcg(memoryGenerator, randomCopySeed);
    timing.elapsedMs = static_cast<double>(msClock());
    const std::int32_t moves = timing.count * recordsPerArray;
    // The generator and the move count reach their file-level variables at every move, but are
    // worked on in registers: read back after each copy, the generator's state would put a store
    // and a reload on its chain of dependent multiplications, work this test does not name.
    Lcg generator = memoryGenerator;
    for (std::int32_t move = 0; move < moves; ++move) {
        loopCounter = move;
        int record = 0;
        do {
            record = nextLcgValue(generator) / recordDrawDivisor;
        } while (record >= recordsPerArray || record < 0);
        memoryGenerator = generator;
        copyRecord(arrayB, arrayA, record);
    }
    loopCounter = moves;
    timing.elapsedMs = static_cast<double>(msClock()) - timing.elapsedMs;
}

void runMemoryTests(SystemTimings& timings)
{
    printMemoryTestsHeader();
    reseedLcg(memoryGenerator, refillSeed);
    clearArrays();
    runCreateTest(timings.entries[CreateArrays]);
    runCopyTest(timings.entries[CopyArray]);
    refillArrays();
    runRandomCopyTest(timings.entries[RandomCopy]);
}
