// Windows scratch file: Win32 handle calls, one per record; the random passes pass the offset in
// an OVERLAPPED record, so the seek and the transfer are one call as on POSIX.
#include "platform/scratch_file.h"

#include <cstring>
#include <windows.h>

#include "platform/drive_names.h"

namespace {

// The live file for the console control handler, which runs in a thread of its own: the lock
// keeps the handler from seeing a half-made change, and is taken once per step, never per transfer.
SRWLOCK liveLock = SRWLOCK_INIT;
HANDLE liveHandle = INVALID_HANDLE_VALUE;  // while the live file is open
char livePath[MAX_PATH];
bool liveFileExists = false;
DWORD lastOpenError = 0;

HANDLE handleOf(ScratchFile file)
{
    return reinterpret_cast<HANDLE>(file.handle);
}

OVERLAPPED at(std::int64_t offset)
{
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return position;
}

// Called once the transfer has returned: read in the same call expression as the transfer, the
// count could be taken before the transfer fills it in (argument order is unspecified).
long transferred(BOOL succeeded, DWORD count)
{
    return succeeded ? static_cast<long>(count) : -1;
}

}  // namespace

bool openScratchFile(const char* logicalName, ScratchFile& file)
{
    char path[MAX_PATH];
    if (!mapDriveName(logicalName, path, sizeof path))
        return false;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, never its target; a link found there is
    // refused before anything is truncated, and so is a file with another name (a hard link), whose
    // content the cut would take from that name too. Nothing is shared, so while a run has the file
    // open another one cannot open it (and is told the drive is in use); DELETE lets the control
    // handler mark it for deletion while a transfer may still be using the handle. The lock is held
    // from before the file can come into being until the live record names it: a control handler
    // that came in between would find nothing to delete and leave the new file behind.
    AcquireSRWLockExclusive(&liveLock);
    const HANDLE opened = CreateFileA(path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        lastOpenError = GetLastError();
        ReleaseSRWLockExclusive(&liveLock);
        return false;
    }
    lastOpenError = 0;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(opened, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || information.nNumberOfLinks != 1 ||
        !SetEndOfFile(opened)) {
        CloseHandle(opened);
        ReleaseSRWLockExclusive(&liveLock);
        return false;
    }
    std::memcpy(livePath, path, sizeof livePath);
    liveHandle = opened;
    liveFileExists = true;
    ReleaseSRWLockExclusive(&liveLock);
    file.handle = reinterpret_cast<std::intptr_t>(opened);
    return true;
}

long seekScratchFileToStart(ScratchFile file)
{
    LARGE_INTEGER start{};
    return SetFilePointerEx(handleOf(file), start, nullptr, FILE_BEGIN) ? 0 : -1;
}

long writeScratchRecord(ScratchFile file, const void* record, std::size_t size)
{
    DWORD count = 0;
    const BOOL succeeded = WriteFile(handleOf(file), record, static_cast<DWORD>(size), &count, nullptr);
    return transferred(succeeded, count);
}

long readScratchRecord(ScratchFile file, void* record, std::size_t size)
{
    DWORD count = 0;
    const BOOL succeeded = ReadFile(handleOf(file), record, static_cast<DWORD>(size), &count, nullptr);
    return transferred(succeeded, count);
}

long writeScratchRecordAt(ScratchFile file, const void* record, std::size_t size, std::int64_t offset)
{
    DWORD count = 0;
    OVERLAPPED position = at(offset);
    const BOOL succeeded = WriteFile(handleOf(file), record, static_cast<DWORD>(size), &count, &position);
    return transferred(succeeded, count);
}

long readScratchRecordAt(ScratchFile file, void* record, std::size_t size, std::int64_t offset)
{
    DWORD count = 0;
    OVERLAPPED position = at(offset);
    const BOOL succeeded = ReadFile(handleOf(file), record, static_cast<DWORD>(size), &count, &position);
    return transferred(succeeded, count);
}

void closeScratchFile(ScratchFile& file)
{
    AcquireSRWLockExclusive(&liveLock);
    liveHandle = INVALID_HANDLE_VALUE;
    CloseHandle(handleOf(file));
    ReleaseSRWLockExclusive(&liveLock);
    file.handle = -1;
}

void deleteScratchFile(const char* logicalName)
{
    char path[MAX_PATH];
    AcquireSRWLockExclusive(&liveLock);
    if (mapDriveName(logicalName, path, sizeof path))
        DeleteFileA(path);
    liveFileExists = false;
    ReleaseSRWLockExclusive(&liveLock);
}

bool scratchFileInUse()
{
    return lastOpenError == ERROR_SHARING_VIOLATION || lastOpenError == ERROR_LOCK_VIOLATION;
}

void keepScratchFile()
{
    AcquireSRWLockExclusive(&liveLock);
    liveHandle = INVALID_HANDLE_VALUE;
    liveFileExists = false;
    ReleaseSRWLockExclusive(&liveLock);
}

// The lock is never given back: the process ends right after, and the main thread must not
// change the live file meanwhile.
void discardLiveScratchFile()
{
    AcquireSRWLockExclusive(&liveLock);
    if (liveHandle != INVALID_HANDLE_VALUE) {
        // Deleted when the ending process closes the handle, whatever transfer is under way.
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        if (SetFileInformationByHandle(liveHandle, FileDispositionInfo, &disposition, sizeof disposition))
            return;
        CloseHandle(liveHandle);
        liveHandle = INVALID_HANDLE_VALUE;
    }
    if (liveFileExists)
        DeleteFileA(livePath);
}
