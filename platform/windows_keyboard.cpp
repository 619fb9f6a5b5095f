// Windows keyboard: a console on standard input is switched from line input with echo to key
// events read one at a time; anything else is read one byte at a time, so that the bytes after the
// accepted key stay unread. Processed input stays as the user had it, so Ctrl-C remains the
// console's interrupt, as ISIG does on POSIX. (The C runtime's _getch switches every input mode off
// while it waits, so Ctrl-C may arrive as a key, and a Ctrl-C that ended the program in that wait
// left the shell a console without line input, echo or Ctrl-C.)
//
// The console's mode belongs to the console, not to us: the shell that started the program reads
// its next command line through it. So while the prompt waits, a console control handler puts the
// mode back when Ctrl-C, Ctrl-Break or a closed window ends the program, and ends it itself with
// the status Windows gives a program ended by Ctrl-C, as the run guard does (under wine a program
// that leaves Ctrl-C to the system ends with status 0).
#include "platform/keyboard.h"

#include <io.h>
#include <windows.h>

#include "platform/windows_interrupted_end.h"

namespace {

HANDLE keyboard = INVALID_HANDLE_VALUE;  // the console's input, while its mode is ours
DWORD savedMode = 0;
volatile LONG modeChanged = 0;  // the control handler runs in a thread of its own
bool handlerInstalled = false;

HANDLE standardInput()
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(0));
}

void restoreMode()
{
    if (InterlockedExchange(&modeChanged, 0) != 0)
        SetConsoleMode(keyboard, savedMode);
}

BOOL WINAPI restoreAndEnd(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    restoreMode();
    endAsInterrupted();
    return TRUE;
}

// Shift, Ctrl, Alt and the lock keys come as key events of their own, before the key they change.
bool isModifierKey(WORD virtualKey)
{
    switch (virtualKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
        return true;
    default:
        return false;
    }
}

// The next key pressed on the console: its character, 0 for a key without one (a function or
// arrow key, which names no drive), -1 when the console cannot be read.
int readConsoleKey(HANDLE console)
{
    for (;;) {
        INPUT_RECORD record{};
        DWORD got = 0;
        if (!ReadConsoleInputA(console, &record, 1, &got))
            return -1;
        if (got != 1 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown)
            continue;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        if (key.uChar.AsciiChar != 0)
            return static_cast<unsigned char>(key.uChar.AsciiChar);
        if (!isModifierKey(key.wVirtualKeyCode))
            return 0;
    }
}

}  // namespace

void startKeyReading()
{
    // Also where the keys come through a pipe or a file: Ctrl-C at the prompt ends the program
    // with the same status wherever its keys come from.
    mainThreadHandle();
    handlerInstalled = SetConsoleCtrlHandler(restoreAndEnd, TRUE) != 0;
    const HANDLE input = standardInput();
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode))
        return;
    keyboard = input;
    savedMode = mode;
    InterlockedExchange(&modeChanged, 1);
    if (!SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)))
        InterlockedExchange(&modeChanged, 0);
}

int readKey()
{
    const HANDLE input = standardInput();
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode))
        return readConsoleKey(input);
    unsigned char key = 0;
    return _read(0, &key, 1) == 1 ? key : -1;
}

void stopKeyReading()
{
    restoreMode();
    if (handlerInstalled)
        SetConsoleCtrlHandler(restoreAndEnd, FALSE);
    handlerInstalled = false;
}
