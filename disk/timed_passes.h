// The four timed passes of one record-size step: sequential write, sequential read, random
// write, random read. A template over the I/O policy Io (clock, console, scratch file and heap
// as static functions), so a test can record every call, while the program's policy calls the
// platform functions directly: no virtual call and no function pointer inside a timed span.
//
// A timed span holds only its seek and transfers: each message is printed before the start
// reading, and the record order and the 0xA5 fill are made between the sequential and the
// random passes, outside every span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/lcg.h"
#include "disk/pass_table.h"
#include "disk/record_order.h"
#include "disk/record_size_steps.h"
#include "disk/run_settings.h"

// The two heap blocks of a step, released by the step when its passes are done.
struct StepBuffers {
    unsigned char* recordBuffer = nullptr;  // recordSize bytes
    std::int32_t* recordOrder = nullptr;    // recordCount record numbers, made before the random passes
};

inline constexpr const char* outOfMemoryMessage = "\nNOT ENOUGH MEMORY FOR TEST BUFFERS...\n";

// The sequential passes are credited four times the bytes they move and the random passes once.
// That weighting is what every stored log and every comparison with earlier runs rests on, so it
// stays, although it makes the rates of lines 3 and 11 no plain transfer rates. The products are
// signed 32-bit, as the stored logs were made with, so they must not overflow.
static_assert(largestFileSizeMB <= INT32_MAX / bytesPerMB / 4, "a sequential pass's credit fits 32 bits");

inline double sequentialPassBytes(const RecordSizeStep& step)
{
    return static_cast<double>(step.recordSize * step.recordCount * 4);
}

inline double randomPassBytes(const RecordSizeStep& step)
{
    return static_cast<double>(step.recordSize * step.recordCount);
}

// Every pass ends with a flush in the procedure we follow. It empties a stream buffer, and the
// scratch file has none (one system call per record), so there is nothing to call: in particular
// it must never become fsync or fdatasync, since no data is ever committed to the device and the
// times include the operating system's caching.

// The timing frame every pass shares: the start reading, the pass's own seeks and transfers, the
// end reading, and the slot complete before the next pass. The caller prints the pass's message
// first, so no output is ever timed. The transfers come in as a lambda that the compiler inlines,
// so the span holds nothing but them. False when a transfer failed the pass: the slot then stays
// unfinished, as the program ends.
template <typename Io, typename Transfers>
bool timePass(PassTable& table, double creditedBytes, Transfers transfers)
{
    PassResult& slot = table.slots[table.slotIndex];
    slot.elapsedMs = Io::readClock();
    if (!transfers())
        return false;
    slot.elapsedMs = Io::readClock() - slot.elapsedMs;
    slot.byteCount = creditedBytes;
    ++table.slotIndex;
    return true;
}

template <typename Io>
[[gnu::noinline]] bool runSequentialWrite(typename Io::File file, const RecordSizeStep& step,
                                          StepBuffers& buffers, PassTable& table)
{
    Io::printStatus("\nSequential write test...\n");
    const std::size_t size = static_cast<std::size_t>(step.recordSize);
    const bool written = timePass<Io>(table, sequentialPassBytes(step), [&] {
        Io::seekToStart(file);
        for (std::int32_t record = 0; record < step.recordCount; ++record)
            if (Io::writeRecord(file, buffers.recordBuffer, size) != step.recordSize)
                return false;
        return true;
    });
    // The partly written file stays for the user to see; the ending process closes it.
    if (!written)
        Io::printStatus("\nERROR WRITING TO TEST FILE...\n");
    return written;
}

template <typename Io>
[[gnu::noinline]] bool runSequentialRead(typename Io::File file, const RecordSizeStep& step,
                                         StepBuffers& buffers, PassTable& table)
{
    Io::printStatus("Sequential read test...\n");
    const std::size_t size = static_cast<std::size_t>(step.recordSize);
    const bool read = timePass<Io>(table, sequentialPassBytes(step), [&] {
        Io::seekToStart(file);
        for (std::int32_t record = 0; record < step.recordCount; ++record)
            if (Io::readRecord(file, buffers.recordBuffer, size) != step.recordSize)
                return false;
        return true;
    });
    if (!read)
        Io::printStatus("\nERROR READING FROM TEST FILE...\n");
    return read;
}

// Untimed, between the sequential and the random passes: the whole order is drawn before the
// random write starts, so both random passes visit the same records and the generator's cost is
// never measured.
template <typename Io>
bool prepareRandomPasses(const RecordSizeStep& step, StepBuffers& buffers, Lcg& generator)
{
    buffers.recordOrder = static_cast<std::int32_t*>(
        Io::obtainBlock(static_cast<std::size_t>(step.recordCount) * sizeof(std::int32_t)));
    if (buffers.recordOrder == nullptr) {
        Io::printStatus(outOfMemoryMessage);
        return false;
    }
    fillRecordOrder(buffers.recordOrder, step.recordCount, generator);
    std::memset(buffers.recordBuffer, 0xA5, static_cast<std::size_t>(step.recordSize));
    return true;
}

// The random passes ignore what their transfers return: a failed record still counts, and the
// pass always makes all recordCount transfers.
template <typename Io>
[[gnu::noinline]] void runRandomWrite(typename Io::File file, const RecordSizeStep& step,
                                      StepBuffers& buffers, PassTable& table, Lcg& generator)
{
    Io::printStatus("Random write test...\n");
    // This order is already drawn; the reseed decides the order of the next step, so every step
    // after the first draws from seed 1994 and the first from the start-up state.
    reseedLcg(generator, 1994);
    const std::size_t size = static_cast<std::size_t>(step.recordSize);
    timePass<Io>(table, randomPassBytes(step), [&] {
        for (std::int32_t i = 0; i < step.recordCount; ++i)
            Io::writeRecordAt(file, buffers.recordBuffer, size,
                              static_cast<std::int64_t>(step.recordSize) * buffers.recordOrder[i]);
        return true;
    });
}

template <typename Io>
[[gnu::noinline]] void runRandomRead(typename Io::File file, const RecordSizeStep& step, StepBuffers& buffers,
                                     PassTable& table)
{
    Io::printStatus("Random read test...\n");
    const std::size_t size = static_cast<std::size_t>(step.recordSize);
    timePass<Io>(table, randomPassBytes(step), [&] {
        for (std::int32_t i = 0; i < step.recordCount; ++i)
            Io::readRecordAt(file, buffers.recordBuffer, size,
                             static_cast<std::int64_t>(step.recordSize) * buffers.recordOrder[i]);
        return true;
    });
}

// The four passes in their order; false when the program must end with status 1 (the message
// has been printed).
template <typename Io>
bool runTimedPasses(typename Io::File file, const RecordSizeStep& step, StepBuffers& buffers,
                    PassTable& table, Lcg& generator)
{
    if (!runSequentialWrite<Io>(file, step, buffers, table))
        return false;
    if (!runSequentialRead<Io>(file, step, buffers, table))
        return false;
    if (!prepareRandomPasses<Io>(step, buffers, generator))
        return false;
    runRandomWrite<Io>(file, step, buffers, table, generator);
    runRandomRead<Io>(file, step, buffers, table);
    return true;
}
