// The C runtime's text mode turned off for the two standard streams.
#include "platform/binary_streams.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

void makeStandardInputBinary()
{
    _setmode(_fileno(stdin), _O_BINARY);
}

void makeStandardOutputBinary()
{
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}
