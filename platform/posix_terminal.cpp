// POSIX: a terminal is what isatty says.
#include "platform/terminal.h"

#include <unistd.h>

bool standardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}
