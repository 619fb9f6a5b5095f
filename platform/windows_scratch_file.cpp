// Windows scratch file: Win32 handle calls, one per record; the random passes pass the offset in
// an OVERLAPPED record, so the seek and the transfer are one call as on POSIX.
#include "platform/scratch_file.h"

#include <windows.h>

#include "platform/drive_names.h"

namespace {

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
    // refused before anything is truncated.
    const HANDLE opened = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(opened, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !SetEndOfFile(opened)) {
        CloseHandle(opened);
        return false;
    }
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
    CloseHandle(handleOf(file));
    file.handle = -1;
}

void deleteScratchFile(const char* logicalName)
{
    char path[MAX_PATH];
    if (mapDriveName(logicalName, path, sizeof path))
        DeleteFileA(path);
}
