// One run per drive. Two runs on one drive would share the scratch file, the second truncating it
// under the first one's passes, so a run holds the lock of its drive from before its first
// scratch file until it ends. The lock belongs to the process, not to a file: it vanishes however
// the process ends, and no stale lock can block a later run.
#pragma once

enum class DriveLock {
    Held,         // this run has the drive to itself until it ends
    InUse,        // another run holds it: this one must not touch the drive
    Unavailable,  // no lock can be had (no such drive, or a file system without locks)
};

// Locks the directory that holds the file logicalName names (a drive-letter name such as
// "d:\ORVANE.$$$"). Two names of one directory are one drive.
DriveLock lockDriveOf(const char* logicalName);

// For a run that only tidies up after another (benchlog after an interrupted orvane): takes the
// drive's lock, runs work(context) while holding it and releases it at once. work does not run
// when another run holds the drive, so nothing of a live run is ever removed. A plain function
// pointer: orvane compiles this file too, and links the C library alone.
DriveLock whileDriveLocked(const char* logicalName, void (*work)(void* context), void* context);
