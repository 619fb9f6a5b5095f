// A preloadable library (LD_PRELOAD) that makes CLOCK_MONOTONIC run CLOCK_MAGNIFIER_FACTOR times
// faster than real time, so an unchanged program whose clock counts whole milliseconds and prints
// two or three decimals of seconds shows its short spans in units of 1/factor ms.
//
// Only CLOCK_MONOTONIC is magnified: CLOCK_MONOTONIC_RAW stays real, which lets a program check
// the factor against an untouched clock, and the calendar clocks stay real so dates print right.
// Magnified time starts from the real reading taken when the library is loaded, so only the
// time since then is multiplied and a reading stays far from overflowing.
//
// The factor may be a fraction (1.1 makes every span read a tenth longer, a +10 % slowdown made
// with no change to the program). A setting the library cannot read exactly as meant (text, a
// number out of range, trailing characters) stops the program before it starts, with a message:
// silently running at another factor would make every figure measured under it wrong.
//
// CLOCK_MAGNIFIER_AFTER_MS delays the magnification: for that many real milliseconds after load
// the clock runs true, then it runs fast from where it stands, so it never steps back. A program
// that waits on its own clock (veskar's three-second calibration) then waits as long as it does
// unmagnified, and the spans after it run on a machine in the same state as they otherwise do.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

namespace {

using ClockGettime = int (*)(clockid_t, timespec*);

constexpr std::int64_t nanosecondsPerSecond = 1000000000;

struct Magnifier {
    ClockGettime realClockGettime = nullptr;
    long double factor = 1.0L;
    std::int64_t anchorNs = 0;  // the real reading from which on the clock runs fast
};

Magnifier magnifier;

// A setting the caller did not mean (text, a negative or a huge number) would silently distort
// every figure, so anything but a plain number from least to most stops the program.
[[noreturn]] void refuse(const char* name, const char* text, double least, double most)
{
    std::fprintf(stderr, "clock_magnifier: %s must be a number from %g to %g, not \"%s\"\n", name, least, most, text);
    std::_Exit(125);
}

double numberFromEnvironment(const char* name, double least, double most, double fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr)
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value) || value < least || value > most)
        refuse(name, text, least, most);
    return value;
}

std::int64_t nanosecondsOf(const timespec& reading)
{
    return static_cast<std::int64_t>(reading.tv_sec) * nanosecondsPerSecond + reading.tv_nsec;
}

// Everything is settled once, while the process is still single-threaded, so that the readings
// of a multi-threaded program (fio) only ever read this state.
void prepare()
{
    if (magnifier.realClockGettime != nullptr)
        return;
    auto real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    timespec now{};
    if (real == nullptr || real(CLOCK_MONOTONIC, &now) != 0)
        return;
    // Up to an hour of true time first; the product below still fits in 64 bits.
    const double trueMs = numberFromEnvironment("CLOCK_MAGNIFIER_AFTER_MS", 0, 3600000, 0);
    magnifier.anchorNs = nanosecondsOf(now) + static_cast<std::int64_t>(std::llround(trueMs * 1e6));
    magnifier.factor = numberFromEnvironment("CLOCK_MAGNIFIER_FACTOR", 1, 1000000, 1);
    magnifier.realClockGettime = real;
}

// Before the program's own static initialisers run; prepare() also runs on the first reading in
// case another library's initialiser reads the clock before this one.
__attribute__((constructor)) void prepareAtLoad()
{
    prepare();
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* reading)
{
    prepare();
    if (magnifier.realClockGettime == nullptr)
        return -1;
    const int status = magnifier.realClockGettime(clock, reading);
    if (status != 0 || clock != CLOCK_MONOTONIC || magnifier.factor == 1.0L)
        return status;

    const std::int64_t realNs = nanosecondsOf(*reading);
    if (realNs <= magnifier.anchorNs)
        return status;
    // With a factor of at most 10^6 this stays inside 64 bits for the first 2.5 hours of a run. The
    // product is taken in long double (64 bits of mantissa on x86) and rounded down, which is
    // monotone, so the clock never steps back and a whole factor multiplies exactly as before.
    const long double elapsed = static_cast<long double>(realNs - magnifier.anchorNs) * magnifier.factor;
    const std::int64_t magnifiedNs = magnifier.anchorNs + static_cast<std::int64_t>(std::floor(elapsed));
    reading->tv_sec = static_cast<time_t>(magnifiedNs / nanosecondsPerSecond);
    reading->tv_nsec = static_cast<long>(magnifiedNs % nanosecondsPerSecond);
    return status;
}
