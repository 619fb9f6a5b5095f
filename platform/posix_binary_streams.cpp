// POSIX streams carry bytes unchanged already.
#include "platform/binary_streams.h"

#include <sys/stat.h>

void makeStandardInputBinary() {}
void makeStandardOutputBinary() {}

bool canReadAgain(std::FILE* stream)
{
    struct stat status {};
    const int descriptor = fileno(stream);
    // A stream in memory has no descriptor and fileno gives -1, so the order of the tests answers
    // false before fstat runs.
    return descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

std::FILE* temporaryStream()
{
    return std::tmpfile();
}
