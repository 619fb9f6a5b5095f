// A preloadable library (LD_PRELOAD) that records the raw nanoseconds of every CLOCK_MONOTONIC
// reading the program takes, so that the true length of each timed span (and where it started
// within the clock's millisecond) comes from the very run whose report is being estimated.
//
// The readings go to a buffer set aside at load time and are written, one number a line, to the
// file CLOCK_RECORDER_FILE when the program exits: inside a timed span a reading costs a store,
// no system call and no allocation. A program that reads the clock more often than the buffer
// holds (CLOCK_RECORDER_MOST readings, default 65536) has the rest counted and the file ends with
// a line "dropped N". Nothing is written without CLOCK_RECORDER_FILE, nor when the program dies
// of a signal. The clock itself is not changed.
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
    std::size_t dropped = 0;
};

Recorder recorder;

void prepare()
{
    if (recorder.realClockGettime != nullptr)
        return;
    recorder.realClockGettime = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    std::size_t capacity = 65536;
    if (const char* text = std::getenv("CLOCK_RECORDER_MOST")) {
        char* end = nullptr;
        const long long value = std::strtoll(text, &end, 10);
        if (end != text && *end == '\0' && value >= 1 && value <= 100000000)
            capacity = static_cast<std::size_t>(value);
    }
    // Touched once now, so that no page fault of the buffer falls into a timed span.
    recorder.readings = static_cast<std::int64_t*>(std::calloc(capacity, sizeof(std::int64_t)));
    if (recorder.readings != nullptr) {
        for (std::size_t at = 0; at < capacity; ++at)
            recorder.readings[at] = 0;
        recorder.capacity = capacity;
    }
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
    if (recorder.dropped > 0)
        std::fprintf(file, "dropped %zu\n", recorder.dropped);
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
    if (recorder.count < recorder.capacity)
        recorder.readings[recorder.count++] =
            static_cast<std::int64_t>(reading->tv_sec) * 1000000000 + static_cast<std::int64_t>(reading->tv_nsec);
    else
        ++recorder.dropped;
    return status;
}
