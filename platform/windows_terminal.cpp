// Windows: standard error is a console when the console accepts a mode query on it.
#include "platform/terminal.h"

#include <windows.h>

bool standardErrorIsTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
