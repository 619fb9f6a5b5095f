// Standard output without a stream buffer: the C library then hands each formatted print to the
// system as a single write. The first failed write is kept, with its error, until the end.
#include "platform/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/standard_descriptors.h"

namespace {

int closedAtStart = 0;  // descriptor n as bit n
int firstWriteError = 0;

void keepError(int error)
{
    if (firstWriteError == 0)
        firstWriteError = error != 0 ? error : EIO;
}

}  // namespace

void startConsole()
{
    closedAtStart = occupyClosedStandardDescriptors();
    makeStandardOutputUnbuffered();
}

void makeStandardOutputUnbuffered()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

void noteConsoleWrite(int result)
{
    if (result < 0)
        keepError(errno);
}

void noteConsoleStream()
{
    if (std::ferror(stdout))
        keepError(errno);
}

int finishConsole(const char* programName, int status)
{
    noteConsoleStream();
    if (firstWriteError == 0)
        return status;
    if ((closedAtStart & 4) == 0) {
        // One piece, so the line cannot be torn apart by other output to the same place.
        char line[256];
        std::snprintf(line, sizeof line, "%s: cannot write to standard output: %s\n", programName,
                      std::strerror(firstWriteError));
        std::fputs(line, stderr);
    }
    return 1;
}
