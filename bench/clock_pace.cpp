// Prints how fast CLOCK_MONOTONIC ran against CLOCK_MONOTONIC_RAW over a fifth of a second: 1 on
// a plain system, the factor under the clock magnifier, which leaves the raw clock true. The
// magnifier's test runs it under each factor.
#include <cstdio>
#include <ctime>

namespace {

double secondsOf(clockid_t clock)
{
    timespec reading{};
    clock_gettime(clock, &reading);
    return static_cast<double>(reading.tv_sec) + static_cast<double>(reading.tv_nsec) * 1e-9;
}

}  // namespace

int main()
{
    const double magnifiedStart = secondsOf(CLOCK_MONOTONIC);
    const double rawStart = secondsOf(CLOCK_MONOTONIC_RAW);
    const timespec wait{0, 200000000};
    nanosleep(&wait, nullptr);
    const double magnified = secondsOf(CLOCK_MONOTONIC) - magnifiedStart;
    const double raw = secondsOf(CLOCK_MONOTONIC_RAW) - rawStart;
    std::printf("%.6f\n", magnified / raw);
    return 0;
}
