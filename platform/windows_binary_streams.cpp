// The C runtime's text mode turned off for the two standard streams.
#include "platform/binary_streams.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

void makeStandardInputBinary()
{
    _setmode(_fileno(stdin), _O_BINARY);
}

void makeStandardOutputBinary()
{
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool canReadAgain(std::FILE* stream)
{
    const int descriptor = _fileno(stream);
    if (descriptor < 0)
        return false;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK;
}

// The C runtime's tmpfile makes its file in the root folder of the current drive, which a user
// may not write to; the user's own temporary folder is used instead, and "D" has the runtime
// delete the file when it is closed.
std::FILE* temporaryStream()
{
    char folder[MAX_PATH + 1];
    char path[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > sizeof folder || GetTempFileNameA(folder, "bl", 0, path) == 0) {
        errno = EACCES;
        return nullptr;
    }
    std::FILE* stream = std::fopen(path, "w+bD");
    if (stream == nullptr)
        DeleteFileA(path);
    return stream;
}
