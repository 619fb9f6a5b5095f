// The least code of veskar's seven timed tests, each timed alone: the yardstick veskar's rows are
// compared with. Built once per veskar build with that build's code-generation flags. Every loop
// carries the same zero-cost barrier as veskar's; the memory tests are the C library's memset and
// strcpy on the same bytes of two static 1 MB arrays, with nothing else in the timed span.
//
// Usage: reference_loops [FLOATING_POINT_COUNT]   (default 50000000, veskar's count unless its
// calibration fell short). Prints one line per test: label, msClock milliseconds, raw-clock
// nanoseconds (the raw clock is never magnified), tab-separated. Linux/POSIX only.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/lcg.h"
#include "common/ms_clock.h"
#include "platform/optimizer_barrier.h"

namespace {

constexpr std::int32_t cpuBaseCount = 100000000;
constexpr std::int32_t memoryBaseCount = 50;
constexpr int recordsPerArray = 2048;
constexpr int arrayRecordSize = 512;
constexpr int arrayBytes = recordsPerArray * arrayRecordSize;

// On cache-line boundaries, as veskar's arrays lie in its builds: a record that straddles one more
// cache line than veskar's costs measurably more to fill and copy.
alignas(64) unsigned char arrayA[arrayBytes];
alignas(64) unsigned char arrayB[arrayBytes];
unsigned char* volatile lastRecord = nullptr;

// The loops' end values leave through these, so none of the loops is dead code.
std::int32_t endCounter = 0;
std::uint32_t endProduct = 0;
float fpAccumulator = 0.0f;

struct Span {
    long long startNs = 0;
    double startMs = 0.0;
};

struct Row {
    const char* label;
    double elapsedMs;
    long long elapsedNs;
};

long long rawNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The millisecond readings sit innermost, where veskar takes its own.
Span startSpan()
{
    Span span;
    span.startNs = rawNanoseconds();
    span.startMs = static_cast<double>(msClock());
    return span;
}

Row endSpan(const char* label, Span span)
{
    const double endMs = static_cast<double>(msClock());
    const long long endNs = rawNanoseconds();
    return {label, endMs - span.startMs, endNs - span.startNs};
}

unsigned char* recordOf(unsigned char* array, int record)
{
    return array + record * arrayRecordSize;
}

Row countingLoop(std::int32_t count)
{
    std::int32_t counter = 0;
    const Span span = startSpan();
    while (counter < count) {
        ++counter;
        hideFromOptimizer(counter);
    }
    const Row row = endSpan("Null loop", span);
    endCounter = counter;
    return row;
}

Row addLoop(std::int32_t count)
{
    std::int32_t counter = 0;
    const Span span = startSpan();
    do {
        ++counter;
        hideFromOptimizer(counter);
    } while (counter < count);
    const Row row = endSpan("Integer", span);
    endCounter = counter;
    return row;
}

Row multiplyLoop(std::int32_t count)
{
    // Opaque to the optimiser, so the loop multiplies instead of shifting and adding.
    std::uint32_t multiplier = 5;
    hideFromOptimizer(multiplier);
    std::uint32_t product = 1;
    std::int32_t counter = 0;
    const Span span = startSpan();
    for (; counter < count; ++counter) {
        product *= multiplier;
        hideFromOptimizer(product);
    }
    const Row row = endSpan("Multiply", span);
    endCounter = counter;
    endProduct = product;
    return row;
}

Row floatingPointLoop(std::int32_t count)
{
    double value = fpAccumulator;
    std::int32_t counter = 0;
    const Span span = startSpan();
    for (; counter < count; ++counter) {
        value *= 2.3;
        hideFromOptimizer(value);
    }
    const Row row = endSpan("Floating point", span);
    endCounter = counter;
    fpAccumulator = static_cast<float>(value);
    return row;
}

void clearArrays()
{
    std::memset(arrayA, 0, sizeof arrayA);
    std::memset(arrayB, 0, sizeof arrayB);
}

Row createArrays(std::int32_t passes)
{
    const Span span = startSpan();
    for (std::int32_t pass = 0; pass < passes; ++pass)
        for (int record = 0; record < recordsPerArray; ++record) {
            std::memset(recordOf(arrayA, record), 0x46, arrayRecordSize - 1);
            lastRecord = recordOf(arrayA, record);
            compilerMemoryBarrier();
            std::memset(recordOf(arrayB, record), 0x61, arrayRecordSize - 1);
            lastRecord = recordOf(arrayB, record);
            compilerMemoryBarrier();
        }
    return endSpan("Create arrays", span);
}

Row copyArray(std::int32_t passes)
{
    const Span span = startSpan();
    for (std::int32_t pass = 0; pass < passes; ++pass)
        for (int record = 0; record < recordsPerArray; ++record) {
            std::strcpy(reinterpret_cast<char*>(recordOf(arrayA, record)),
                        reinterpret_cast<const char*>(recordOf(arrayB, record)));
            lastRecord = recordOf(arrayA, record);
            compilerMemoryBarrier();
        }
    return endSpan("Copy array", span);
}

// veskar's untimed refill: record values from the generator seeded with 1994, so the random copy
// moves strings of the same lengths (the empty ones included).
void refillArrays()
{
    clearArrays();
    Lcg generator;
    reseedLcg(generator, 1994);
    for (int record = 0; record < recordsPerArray; ++record) {
        int value = 0;
        do
            value = nextLcgValue(generator) / 129;
        while (value < 0 || value > 254);
        std::memset(recordOf(arrayA, record), value, arrayRecordSize - 1);
        std::memset(recordOf(arrayB, record), 255 - value, arrayRecordSize - 1);
    }
}

// The draws belong to this test's timed work in veskar, so they are timed here as well.
Row randomCopy(std::int32_t passes)
{
    Lcg generator;
    reseedLcg(generator, 1961);
    const std::int32_t moves = passes * recordsPerArray;
    const Span span = startSpan();
    for (std::int32_t move = 0; move < moves; ++move) {
        int record = 0;
        do
            record = nextLcgValue(generator) / 14;
        while (record >= recordsPerArray || record < 0);
        std::strcpy(reinterpret_cast<char*>(recordOf(arrayB, record)),
                    reinterpret_cast<const char*>(recordOf(arrayA, record)));
        lastRecord = recordOf(arrayB, record);
        compilerMemoryBarrier();
    }
    return endSpan("Random copy array", span);
}

bool recordIs(const unsigned char* record, int value)
{
    for (int i = 0; i < arrayRecordSize - 1; ++i)
        if (record[i] != value)
            return false;
    return record[arrayRecordSize - 1] == 0;
}

bool everyRecordIs(const unsigned char* array, int value)
{
    for (int record = 0; record < recordsPerArray; ++record)
        if (!recordIs(array + record * arrayRecordSize, value))
            return false;
    return true;
}

bool parseCount(const char* text, std::int32_t& count)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < 1 || value > 2147483647LL)
        return false;
    count = static_cast<std::int32_t>(value);
    return true;
}

bool failCheck(const char* what)
{
    std::fprintf(stderr, "reference_loops: %s\n", what);
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    std::int32_t floatingPointCount = cpuBaseCount / 2;
    if (argc > 2 || (argc == 2 && !parseCount(argv[1], floatingPointCount))) {
        std::fprintf(stderr, "usage: reference_loops [FLOATING_POINT_COUNT]\n");
        return 2;
    }

    Row rows[7];
    bool valid = true;
    rows[0] = countingLoop(2 * cpuBaseCount);
    valid = valid && (endCounter == 2 * cpuBaseCount || failCheck("the counting loop ended early"));
    rows[1] = addLoop(cpuBaseCount);
    valid = valid && (endCounter == cpuBaseCount || failCheck("the add loop ended early"));
    rows[2] = multiplyLoop(cpuBaseCount);
    // 5^100000000 mod 2^32: a multiply loop that skipped or merged iterations ends elsewhere.
    valid = valid && (endProduct == 3095854081u || failCheck("the multiply loop's product is wrong"));
    rows[3] = floatingPointLoop(floatingPointCount);
    valid = valid && (endCounter == floatingPointCount || failCheck("the floating-point loop ended early"));

    clearArrays();
    rows[4] = createArrays(memoryBaseCount);
    valid = valid && ((everyRecordIs(arrayA, 0x46) && everyRecordIs(arrayB, 0x61)) ||
                      failCheck("the arrays are not filled as created"));
    rows[5] = copyArray(2 * memoryBaseCount);
    valid = valid && (everyRecordIs(arrayA, 0x61) || failCheck("the array copy is incomplete"));
    refillArrays();
    rows[6] = randomCopy(2 * memoryBaseCount);
    if (!valid)
        return 1;

    for (const Row& row : rows)
        std::printf("%s\t%.0f\t%lld\n", row.label, row.elapsedMs, row.elapsedNs);
    return 0;
}
