// The log file of orvane's log mode: opened by its drive-letter name for appending in text mode,
// as guarded as the scratch file, and cut back to its old length when a block did not get in whole.
#pragma once

#include <cstdint>
#include <cstdio>

struct LogFile {
    std::FILE* stream = nullptr;    // appends in the platform's text mode (CR LF on Windows)
    std::int64_t lengthAtOpen = 0;  // the file's length before this run added anything
    std::intptr_t undo = -1;        // a second descriptor (a HANDLE on Windows) of the same file,
                                    // still open after the stream's close, to cut the file back
};

// Opens the log for appending, creating it with the usual permissions when it is missing. False
// when the name names no drive or the file cannot be opened, and also when the last component is
// a symbolic link (a reparse point on Windows), anything but a regular file, or a file of more
// than one name (hard links): a planted link cannot aim the append at another file, and a FIFO or
// device cannot hold up the end of the run.
// The drive directory itself may be a link.
bool openLogFile(const char* logicalName, LogFile& log);

// Flushes and closes the stream. True when complete is true and the block reached the file whole;
// otherwise (complete false, a write of the stream failed, or its flush or close failed) the file
// is cut back to lengthAtOpen, so a run leaves either its whole block or none of it, and false.
bool closeLogFile(LogFile& log, bool complete);
