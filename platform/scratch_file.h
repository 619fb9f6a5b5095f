// The scratch file of the disk passes, reached through the operating system's own file calls:
// no stream layer, so every record is exactly one request to the file system, and positioned
// transfers that seek and move a record in one call.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScratchFile {
    std::intptr_t handle = -1;  // a file descriptor on POSIX, a HANDLE on Windows
};

// Creates the file empty (truncating one that exists) for reading and writing. Fails rather than
// follow a symbolic link in the last component, so a planted link cannot aim the truncation at
// another file; the drive directory itself may be a link.
bool openScratchFile(const char* logicalName, ScratchFile& file);

// Moves to byte 0: 0, or -1 when the call failed.
long seekScratchFileToStart(ScratchFile file);

// Each moves one record in one call and returns the bytes transferred, or -1 when the call failed.
long writeScratchRecord(ScratchFile file, const void* record, std::size_t size);
long readScratchRecord(ScratchFile file, void* record, std::size_t size);
long writeScratchRecordAt(ScratchFile file, const void* record, std::size_t size, std::int64_t offset);
long readScratchRecordAt(ScratchFile file, void* record, std::size_t size, std::int64_t offset);

void closeScratchFile(ScratchFile& file);

// Removes the file by its logical name; whether that worked is not reported.
void deleteScratchFile(const char* logicalName);

// True when the last failed openScratchFile failed because another program holds the file open
// (Windows opens it without sharing); never on POSIX, where the drive lock keeps runs apart.
bool scratchFileInUse();

// From the open until the file is deleted, the scratch file is the program's "live" file: an
// interrupt that ends the program closes and deletes it first (see run_guard.h). A failed
// sequential transfer keeps it instead, for the user to see what was written.
void keepScratchFile();

// Closes and deletes the live scratch file, if there is one. Async-signal-safe: it only uses what
// the open prepared, for the interrupt handlers.
void discardLiveScratchFile();
