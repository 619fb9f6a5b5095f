// Windows log file: CreateFile with the guards of the scratch file, then a C runtime descriptor in
// append and text mode under a C stream, as fopen's "a" gives, so every "\n" reaches the file as
// CR LF. A duplicate handle outlives the stream's close, so a failed block can still be cut off.
#include "platform/log_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/drive_names.h"
#include "platform/log_file_steps.h"

namespace {

HANDLE handleOf(std::intptr_t undo)
{
    return reinterpret_cast<HANDLE>(undo);
}

// One link only, as for the scratch file: a second name elsewhere would take the block too.
bool isPlainFile(HANDLE opened)
{
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileType(opened) == FILE_TYPE_DISK && GetFileInformationByHandle(opened, &information) &&
           (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
           information.nNumberOfLinks == 1;
}

}  // namespace

bool openLogFile(const char* logicalName, LogFile& log)
{
    char path[MAX_PATH];
    if (!mapDriveName(logicalName, path, sizeof path))
        return false;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, never its target, so a dangling link
    // creates nothing and a link to a file is refused below before anything is written. The
    // sharing is fopen's: others may read and write the log meanwhile.
    const HANDLE opened = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER length{};
    HANDLE undo = nullptr;
    if (!isPlainFile(opened) || !GetFileSizeEx(opened, &length) ||
        !DuplicateHandle(GetCurrentProcess(), opened, GetCurrentProcess(), &undo, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        CloseHandle(opened);
        return false;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(opened), _O_APPEND | _O_TEXT);
    if (descriptor < 0) {
        CloseHandle(opened);
        CloseHandle(undo);
        return false;
    }
    std::FILE* stream = _fdopen(descriptor, "a");
    if (stream == nullptr) {
        _close(descriptor);  // closes the handle as well
        CloseHandle(undo);
        return false;
    }
    log.stream = stream;
    log.lengthAtOpen = length.QuadPart;
    log.undo = reinterpret_cast<std::intptr_t>(undo);
    return true;
}

void cutLogBack(const LogFile& log)
{
    LARGE_INTEGER length{};
    length.QuadPart = log.lengthAtOpen;
    if (SetFilePointerEx(handleOf(log.undo), length, nullptr, FILE_BEGIN))
        SetEndOfFile(handleOf(log.undo));
}

void closeUndo(const LogFile& log)
{
    CloseHandle(handleOf(log.undo));
}
