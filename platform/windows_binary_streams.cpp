// The C runtime's text mode turned off for the two standard streams.
#include "platform/binary_streams.h"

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
