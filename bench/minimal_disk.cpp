// The least program that does the timed work of one orvane pass: the yardstick orvane's figure of
// that pass is compared with. Only the chosen pass is timed, with the same millisecond clock and,
// around it, a nanosecond clock that a preloaded clock magnifier leaves alone. Before it, untimed,
// it does what an orvane run does before that pass: the steps of the smaller record sizes, each on
// a fresh file deleted afterwards, and the passes that precede it in its own step. So the page
// cache, the file system and the processor are in the state in which orvane measures that pass;
// measured from a cold start instead, a pass of a millisecond comes out slower than orvane's.
//
// The record buffer can be placed at a given offset within a memory page, the offset at which
// orvane's heap puts its own buffer. That matters: the kernel copies between the page cache and
// the buffer, and with the buffer a few bytes past a page boundary the copy's stores alias the
// loads that follow them, which made 16384-byte reads four times slower on our test machine.
//
// Usage: minimal_disk DIRECTORY PASS RECORD_SIZE FILE_MB [BUFFER_OFFSET]
//   PASS is seqwrite, seqread, randwrite or randread; BUFFER_OFFSET 0 to 4095, a multiple of 16,
//   default 0 (page-aligned). Linux/POSIX only, like the fidelity script.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

#include "common/lcg.h"
#include "common/ms_clock.h"

namespace {

enum PassKind { SequentialWrite, SequentialRead, RandomWrite, RandomRead };

struct PassName {
    const char* word;
    PassKind kind;
};

const PassName passNames[] = {
    {"seqwrite", SequentialWrite},
    {"seqread", SequentialRead},
    {"randwrite", RandomWrite},
    {"randread", RandomRead},
};

struct Settings {
    std::string directory;
    PassKind pass = SequentialWrite;
    int recordSize = 0;
    int recordCount = 0;
    int bufferOffset = 0;
};

struct Timing {
    double elapsedMs = 0.0;       // msClock difference, the clock orvane times with
    long long elapsedNs = 0;      // CLOCK_MONOTONIC_RAW difference, never magnified
    bool transfersComplete = true;
};

long long rawNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool parseWholeNumber(const char* text, int low, int high, int& value)
{
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || parsed < low || parsed > high)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool parseSettings(int argc, char** argv, Settings& settings)
{
    if (argc != 5 && argc != 6)
        return false;
    settings.directory = argv[1];
    bool passKnown = false;
    for (const PassName& name : passNames)
        if (std::strcmp(argv[2], name.word) == 0) {
            settings.pass = name.kind;
            passKnown = true;
        }
    int fileSizeMB = 0;
    if (!passKnown || !parseWholeNumber(argv[3], 512, 16384, settings.recordSize) ||
        (settings.recordSize & (settings.recordSize - 1)) != 0 ||
        !parseWholeNumber(argv[4], 1, 10, fileSizeMB))
        return false;
    settings.recordCount = static_cast<int>(fileSizeMB * 1048576LL / settings.recordSize);
    if (argc == 6 && (!parseWholeNumber(argv[5], 0, 4095, settings.bufferOffset) || settings.bufferOffset % 16 != 0))
        return false;
    return true;
}

// orvane's record order: 512-byte records form its first step, whose order is drawn from the
// generator's start-up state; every later step draws after the previous step's reseed to 1994.
std::vector<int> buildRecordOrder(const Settings& settings)
{
    Lcg generator;
    if (settings.recordSize != 512)
        reseedLcg(generator, 1994);
    const int divisor = 32767 / settings.recordCount;
    std::vector<int> order(static_cast<std::size_t>(settings.recordCount));
    for (int& record : order) {
        int candidate = 0;
        do
            candidate = nextLcgValue(generator) / divisor;
        while (candidate < 1 || candidate > settings.recordCount - 1);
        record = candidate;
    }
    return order;
}

// One pass, exactly its transfers between the two msClock readings. The check of a sequential
// transfer is orvane's own; the random passes note a failed transfer without stopping, a single
// OR that costs far less than the system call beside it.
Timing runPass(int descriptor, PassKind pass, const Settings& settings, unsigned char* buffer,
               const int* order)
{
    const auto size = static_cast<std::size_t>(settings.recordSize);
    const auto expected = static_cast<ssize_t>(settings.recordSize);
    Timing timing;
    bool failed = false;
    const long long startNs = rawNanoseconds();
    const double startMs = static_cast<double>(msClock());
    switch (pass) {
    case SequentialWrite:
        failed = lseek(descriptor, 0, SEEK_SET) != 0;
        for (int i = 0; i < settings.recordCount && !failed; ++i)
            failed = write(descriptor, buffer, size) != expected;
        break;
    case SequentialRead:
        failed = lseek(descriptor, 0, SEEK_SET) != 0;
        for (int i = 0; i < settings.recordCount && !failed; ++i)
            failed = read(descriptor, buffer, size) != expected;
        break;
    case RandomWrite:
        for (int i = 0; i < settings.recordCount; ++i)
            failed |= pwrite(descriptor, buffer, size, static_cast<off_t>(order[i]) * settings.recordSize) != expected;
        break;
    case RandomRead:
        for (int i = 0; i < settings.recordCount; ++i)
            failed |= pread(descriptor, buffer, size, static_cast<off_t>(order[i]) * settings.recordSize) != expected;
        break;
    }
    timing.elapsedMs = static_cast<double>(msClock()) - startMs;
    timing.elapsedNs = rawNanoseconds() - startNs;
    timing.transfersComplete = !failed;
    return timing;
}

// One orvane step on a fresh file, up to and including lastPass; the timing of lastPass.
bool runStep(const Settings& settings, PassKind lastPass, Timing& timing)
{
    const std::string path = settings.directory + "/MINIMAL.$$$";
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        std::fprintf(stderr, "minimal_disk: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    void* block = nullptr;
    if (posix_memalign(&block, 4096, static_cast<std::size_t>(settings.bufferOffset + settings.recordSize)) != 0) {
        std::fprintf(stderr, "minimal_disk: no memory for the record buffer\n");
        close(descriptor);
        unlink(path.c_str());
        return false;
    }
    unsigned char* buffer = static_cast<unsigned char*>(block) + settings.bufferOffset;
    const auto size = static_cast<std::size_t>(settings.recordSize);
    std::memset(buffer, 0x5A, size);
    std::vector<int> order;
    for (int pass = SequentialWrite; pass <= lastPass && timing.transfersComplete; ++pass) {
        if (pass == RandomWrite) {
            order = buildRecordOrder(settings);
            std::memset(buffer, 0xA5, size);
        }
        timing = runPass(descriptor, static_cast<PassKind>(pass), settings, buffer, order.data());
    }
    std::free(block);
    close(descriptor);
    unlink(path.c_str());
    if (!timing.transfersComplete)
        std::fprintf(stderr, "minimal_disk: a transfer of %d bytes failed\n", settings.recordSize);
    return timing.transfersComplete;
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings;
    if (!parseSettings(argc, argv, settings)) {
        std::fprintf(stderr,
                     "usage: minimal_disk DIRECTORY seqwrite|seqread|randwrite|randread "
                     "RECORD_SIZE(512..16384, a power of two) FILE_MB(1..10) "
                     "[BUFFER_OFFSET(0..4095, a multiple of 16)]\n");
        return 2;
    }
    const int fileBytes = settings.recordSize * settings.recordCount;
    for (int recordSize = 512; recordSize < settings.recordSize; recordSize *= 2) {
        Settings earlier = settings;
        earlier.recordSize = recordSize;
        earlier.recordCount = fileBytes / recordSize;
        Timing unused;
        if (!runStep(earlier, RandomRead, unused))
            return 1;
    }
    Timing timing;
    if (!runStep(settings, settings.pass, timing))
        return 1;
    std::printf("msClock elapsed: %.0f ms\nraw clock elapsed: %lld ns\n", timing.elapsedMs, timing.elapsedNs);
    return 0;
}
