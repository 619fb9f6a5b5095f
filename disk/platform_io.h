// The I/O policy of the real program: each function calls straight into the platform layer, so a
// timed span holds exactly one call per transfer and nothing in between.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/ms_clock.h"
#include "disk/print_status.h"
#include "platform/page_block.h"
#include "platform/scratch_file.h"

struct PlatformIo {
    using File = ScratchFile;

    // The unsigned 32-bit reading becomes a double before any arithmetic, so an elapsed time is a
    // difference of doubles and never wraps through a signed type.
    static double readClock() { return static_cast<double>(msClock()); }

    static void printStatus(const char* text) { ::printStatus(text); }

    static bool openScratchFile(const char* name, File& file) { return ::openScratchFile(name, file); }
    static bool scratchFileInUse() { return ::scratchFileInUse(); }
    static long seekToStart(File file) { return seekScratchFileToStart(file); }
    static long writeRecord(File file, const void* record, std::size_t size)
    {
        return writeScratchRecord(file, record, size);
    }
    static long readRecord(File file, void* record, std::size_t size) { return readScratchRecord(file, record, size); }
    static long writeRecordAt(File file, const void* record, std::size_t size, std::int64_t offset)
    {
        return writeScratchRecordAt(file, record, size, offset);
    }
    static long readRecordAt(File file, void* record, std::size_t size, std::int64_t offset)
    {
        return readScratchRecordAt(file, record, size, offset);
    }
    static void closeScratchFile(File& file) { ::closeScratchFile(file); }
    static void deleteScratchFile(const char* name) { ::deleteScratchFile(name); }

    static void* obtainBlock(std::size_t bytes) { return obtainPageAlignedBlock(bytes); }
    static void releaseBlock(void* block) { releasePageAlignedBlock(block); }
};
