// One printf per message: with standard output unbuffered, each message is one write. A failed
// one is kept for the end of the run; no message is ever printed inside a timed span, so neither
// is the check.
#include "disk/print_status.h"

#include <cstdio>

#include "platform/console.h"

int printStatus(const char* text)
{
    const int printed = std::printf("%s", text);
    noteConsoleWrite(printed);
    return printed;
}
