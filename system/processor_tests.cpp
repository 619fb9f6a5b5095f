// The timed processor loops. Each loop holds its counter, product or running value in a local
// and writes it back once, before the end reading, so the file-level copy is current for the
// memory tests while no store to memory falls inside an iteration.
//
// The barriers (platform/optimizer_barrier.h) emit no instruction; they only stop the optimiser
// from computing a loop's end value at compile time, from merging unrolled iterations, and from
// turning the multiplication into cheaper shifts and adds. What runs per iteration is exactly
// the increment, compare and branch plus the named operation.
#include "system/processor_tests.h"

#include <cstdio>

#include "common/ms_clock.h"
#include "platform/optimizer_barrier.h"

double runStartMs = 0.0;
std::int32_t loopCounter = 0;
std::uint32_t intProduct = 0;
float fpAccumulator = 0.0f;

namespace {

constexpr std::uint32_t integerMultiplier = 5;

}  // namespace

void runNullLoopTest(TestTiming& timing)
{
    std::printf("Executing %li null loops instructions...\n", static_cast<long>(timing.count));
    const std::int32_t count = timing.count;
    timing.elapsedMs = static_cast<double>(msClock());
    std::int32_t counter = 0;
    while (counter < count) {
        ++counter;
        hideFromOptimizer(counter);
    }
    loopCounter = counter;
    timing.elapsedMs = static_cast<double>(msClock()) - timing.elapsedMs;
}

// The add comes before the compare, so even a count of 0 makes one pass; per iteration this is
// the null loop's work again, which is what lets the two rows be compared.
void runIntegerAddTest(TestTiming& timing)
{
    std::printf("Executing %li integer adds...\n", static_cast<long>(timing.count));
    const std::int32_t count = timing.count;
    std::int32_t counter = 0;
    timing.elapsedMs = static_cast<double>(msClock());
    do {
        ++counter;
        hideFromOptimizer(counter);
    } while (counter < count);
    loopCounter = counter;
    timing.elapsedMs = static_cast<double>(msClock()) - timing.elapsedMs;
}

void runMultiplyTest(TestTiming& timing)
{
    std::printf("Executing %li integer multiplication...\n", static_cast<long>(timing.count));
    const std::int32_t count = timing.count;
    // A multiplier the optimiser cannot see is multiplied for real (imul), not strength-reduced
    // to the shift-and-add that x * 5 would otherwise become.
    std::uint32_t multiplier = integerMultiplier;
    hideFromOptimizer(multiplier);
    std::uint32_t product = 1;
    std::int32_t counter = 0;
    timing.elapsedMs = static_cast<double>(msClock());
    for (; counter < count; ++counter) {
        product *= multiplier;
        hideFromOptimizer(product);
        hideFromOptimizer(counter);
    }
    loopCounter = counter;
    intProduct = product;
    timing.elapsedMs = static_cast<double>(msClock()) - timing.elapsedMs;
}

// The running value stays in a double register for the whole loop and is rounded to single
// precision once at the end; only the calibration rounds in every iteration.
void runFloatingPointTest(TestTiming& timing)
{
    std::printf("Executing %li floating point...\n", static_cast<long>(timing.count));
    const std::int32_t count = timing.count;
    timing.elapsedMs = static_cast<double>(msClock());
    double value = fpAccumulator;
    std::int32_t counter = 0;
    for (; counter < count; ++counter) {
        value *= floatingPointMultiplier;
        hideFromOptimizer(value);
        hideFromOptimizer(counter);
    }
    loopCounter = counter;
    fpAccumulator = static_cast<float>(value);
    timing.elapsedMs = static_cast<double>(msClock()) - timing.elapsedMs;
}
