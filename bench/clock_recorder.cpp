// A preloadable library (LD_PRELOAD) that records the raw nanoseconds of every CLOCK_MONOTONIC
// reading the program takes, so that the true length of each timed span (and where it started
// within the clock's millisecond) comes from the very run whose report is being estimated.
//
// The readings go to a buffer set aside at load time and are written, one number a line, to the
// file CLOCK_RECORDER_FILE when the program exits: inside a timed span a reading costs a store,
// no system call and no allocation. A program that reads the clock more often than the buffer
// holds (CLOCK_RECORDER_MOST readings, default 65536) has the rest counted and the file ends with
// a line "dropped N". CLOCK_RECORDER_LAST (default 0) keeps that many of the last readings as
// well, in a ring: then the line "dropped N" is followed by them, oldest first. So a program that
// reads its clock in a loop of varying length (veskar's calibration) still shows the readings
// before the loop and after it, and N says how many fell between. Nothing is written without
// CLOCK_RECORDER_FILE, nor when the program dies of a signal. The clock itself is not changed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

namespace {

using ClockGettime = int (*)(clockid_t, timespec*);

struct Recorder {
    ClockGettime realClockGettime = nullptr;
    std::int64_t* readings = nullptr;
    std::size_t capacity = 0;
    std::size_t count = 0;
    std::int64_t* last = nullptr;  // the ring of the latest readings past the buffer
    std::size_t lastCapacity = 0;
    std::size_t lastAt = 0;     // where the next one goes
    std::size_t lastCount = 0;  // readings that reached the ring, the overwritten ones included
    std::size_t dropped = 0;
};

Recorder recorder;

// The count in the variable, or the default where it is unset or not a count from least to 10^8.
std::size_t countIn(const char* variable, std::size_t fallback, long long least)
{
    const char* text = std::getenv(variable);
    if (text == nullptr)
        return fallback;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= least && value <= 100000000 ? static_cast<std::size_t>(value)
                                                                              : fallback;
}

// Touched once now, so that no page fault of the buffer falls into a timed span.
std::int64_t* touchedBuffer(std::size_t capacity)
{
    std::int64_t* buffer = static_cast<std::int64_t*>(std::calloc(capacity, sizeof(std::int64_t)));
    if (buffer != nullptr)
        for (std::size_t at = 0; at < capacity; ++at)
            buffer[at] = 0;
    return buffer;
}

void prepare()
{
    if (recorder.realClockGettime != nullptr)
        return;
    recorder.realClockGettime = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    const std::size_t capacity = countIn("CLOCK_RECORDER_MOST", 65536, 1);
    recorder.readings = touchedBuffer(capacity);
    if (recorder.readings != nullptr)
        recorder.capacity = capacity;
    const std::size_t lastCapacity = countIn("CLOCK_RECORDER_LAST", 0, 0);
    recorder.last = lastCapacity > 0 ? touchedBuffer(lastCapacity) : nullptr;
    if (recorder.last != nullptr)
        recorder.lastCapacity = lastCapacity;
}

__attribute__((constructor)) void prepareAtLoad()
{
    prepare();
}

__attribute__((destructor)) void writeAtExit()
{
    const char* path = std::getenv("CLOCK_RECORDER_FILE");
    if (path == nullptr || *path == '\0' || recorder.readings == nullptr)
        return;
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr)
        return;
    for (std::size_t at = 0; at < recorder.count; ++at)
        std::fprintf(file, "%lld\n", static_cast<long long>(recorder.readings[at]));
    // The ring's readings follow the buffer's without a gap until it has gone round.
    const std::size_t kept = recorder.lastCount < recorder.lastCapacity ? recorder.lastCount : recorder.lastCapacity;
    const std::size_t dropped = recorder.dropped + (recorder.lastCount - kept);
    if (dropped > 0)
        std::fprintf(file, "dropped %zu\n", dropped);
    for (std::size_t back = kept; back > 0; --back)
        std::fprintf(file, "%lld\n",
                     static_cast<long long>(
                         recorder.last[(recorder.lastAt + recorder.lastCapacity - back) % recorder.lastCapacity]));
    std::fclose(file);
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* reading)
{
    prepare();
    if (recorder.realClockGettime == nullptr)
        return -1;
    const int status = recorder.realClockGettime(clock, reading);
    if (status != 0 || clock != CLOCK_MONOTONIC)
        return status;
    const std::int64_t ns =
        static_cast<std::int64_t>(reading->tv_sec) * 1000000000 + static_cast<std::int64_t>(reading->tv_nsec);
    if (recorder.count < recorder.capacity)
        recorder.readings[recorder.count++] = ns;
    else if (recorder.lastCapacity > 0) {
        recorder.last[recorder.lastAt] = ns;
        recorder.lastAt = recorder.lastAt + 1 == recorder.lastCapacity ? 0 : recorder.lastAt + 1;
        ++recorder.lastCount;
    }
    else
        ++recorder.dropped;
    return status;
}
