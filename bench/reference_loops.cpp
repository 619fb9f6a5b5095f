// The least code of veskar's seven timed tests, each timed alone: the yardstick veskar's rows are
// compared with. Built once per veskar build with that build's code-generation flags. Every loop
// carries the same zero-cost barrier as veskar's; the memory tests are the C library's memset and
// strcpy on the same bytes of two static 1 MB arrays, with nothing else in the timed span.
//
// Usage: reference_loops [FLOATING_POINT_COUNT [OFFSET_A OFFSET_B]]
//   FLOATING_POINT_COUNT: default 50000000, veskar's count unless its calibration fell short.
//   OFFSET_A, OFFSET_B: where in its memory page each array starts (0 to 4095, a multiple of 16;
//   default 0), to be given the offsets of veskar's arrays in the build compared.
// Prints one line per test: label, msClock milliseconds, raw-clock nanoseconds (the raw clock is
// never magnified), tab-separated. Linux/POSIX only.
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
constexpr int pageSize = 4096;

// The same bytes means the same place within a memory page as well: strcpy's speed depends on
// how a record lies against cache lines, vector widths and page ends, and the random copy ran
// 5 to 8% faster on our test machine with the arrays one cache line further on. So
// each array sits in a page-aligned block with a page to spare, at the page offset that veskar's
// array has in the build being compared.
alignas(pageSize) unsigned char blockA[arrayBytes + pageSize];
alignas(pageSize) unsigned char blockB[arrayBytes + pageSize];
unsigned char* volatile lastRecord = nullptr;

// Passed by value into each test, so the bases stay in registers across the memory barriers.
struct Arrays {
    unsigned char* a;
    unsigned char* b;
};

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

void clearArrays(Arrays arrays)
{
    std::memset(arrays.a, 0, arrayBytes);
    std::memset(arrays.b, 0, arrayBytes);
}

Row createArrays(Arrays arrays, std::int32_t passes)
{
    const Span span = startSpan();
    for (std::int32_t pass = 0; pass < passes; ++pass)
        for (int record = 0; record < recordsPerArray; ++record) {
            std::memset(recordOf(arrays.a, record), 0x46, arrayRecordSize - 1);
            lastRecord = recordOf(arrays.a, record);
            compilerMemoryBarrier();
            std::memset(recordOf(arrays.b, record), 0x61, arrayRecordSize - 1);
            lastRecord = recordOf(arrays.b, record);
            compilerMemoryBarrier();
        }
    return endSpan("Create arrays", span);
}

Row copyArray(Arrays arrays, std::int32_t passes)
{
    const Span span = startSpan();
    for (std::int32_t pass = 0; pass < passes; ++pass)
        for (int record = 0; record < recordsPerArray; ++record) {
            std::strcpy(reinterpret_cast<char*>(recordOf(arrays.a, record)),
                        reinterpret_cast<const char*>(recordOf(arrays.b, record)));
            lastRecord = recordOf(arrays.a, record);
            compilerMemoryBarrier();
        }
    return endSpan("Copy array", span);
}

// veskar's untimed refill: record values from the generator seeded with 1994, so the random copy
// moves strings of the same lengths (the empty ones included).
void refillArrays(Arrays arrays)
{
    clearArrays(arrays);
    Lcg generator;
    reseedLcg(generator, 1994);
    for (int record = 0; record < recordsPerArray; ++record) {
        int value = 0;
        do
            value = nextLcgValue(generator) / 129;
        while (value < 0 || value > 254);
        std::memset(recordOf(arrays.a, record), value, arrayRecordSize - 1);
        std::memset(recordOf(arrays.b, record), 255 - value, arrayRecordSize - 1);
    }
}

// The draws belong to this test's timed work in veskar, so they are timed here as well.
Row randomCopy(Arrays arrays, std::int32_t passes)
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
        std::strcpy(reinterpret_cast<char*>(recordOf(arrays.b, record)),
                    reinterpret_cast<const char*>(recordOf(arrays.a, record)));
        lastRecord = recordOf(arrays.b, record);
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

bool parseNumber(const char* text, long long low, long long high, long long& number)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < low || value > high)
        return false;
    number = value;
    return true;
}

struct Settings {
    std::int32_t floatingPointCount = cpuBaseCount / 2;
    long long offsetA = 0;
    long long offsetB = 0;
};

bool parseSettings(int argc, char** argv, Settings& settings)
{
    long long count = settings.floatingPointCount;
    if (argc != 1 && argc != 2 && argc != 4)
        return false;
    if (argc >= 2 && !parseNumber(argv[1], 1, 2147483647LL, count))
        return false;
    settings.floatingPointCount = static_cast<std::int32_t>(count);
    if (argc == 4 && (!parseNumber(argv[2], 0, pageSize - 1, settings.offsetA) ||
                      !parseNumber(argv[3], 0, pageSize - 1, settings.offsetB)))
        return false;
    // strcpy and memset take any address, but an offset off a 16-byte boundary is no place a
    // compiler puts a 1 MB array, and would compare a layout veskar never has.
    return settings.offsetA % 16 == 0 && settings.offsetB % 16 == 0;
}

bool failCheck(const char* what)
{
    std::fprintf(stderr, "reference_loops: %s\n", what);
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings;
    if (!parseSettings(argc, argv, settings)) {
        std::fprintf(stderr, "usage: reference_loops [FLOATING_POINT_COUNT [OFFSET_A OFFSET_B]]\n"
                             "  offsets: 0 to 4095, multiples of 16\n");
        return 2;
    }
    const Arrays arrays = {blockA + settings.offsetA, blockB + settings.offsetB};
    const std::int32_t floatingPointCount = settings.floatingPointCount;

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

    clearArrays(arrays);
    rows[4] = createArrays(arrays, memoryBaseCount);
    valid = valid && ((everyRecordIs(arrays.a, 0x46) && everyRecordIs(arrays.b, 0x61)) ||
                      failCheck("the arrays are not filled as created"));
    rows[5] = copyArray(arrays, 2 * memoryBaseCount);
    valid = valid && (everyRecordIs(arrays.a, 0x61) || failCheck("the array copy is incomplete"));
    refillArrays(arrays);
    rows[6] = randomCopy(arrays, 2 * memoryBaseCount);
    if (!valid)
        return 1;

    for (const Row& row : rows)
        std::printf("%s\t%.0f\t%lld\n", row.label, row.elapsedMs, row.elapsedNs);
    return 0;
}
