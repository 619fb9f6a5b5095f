// Windows run guard: a console control handler, which the system runs in a thread of its own. It
// marks the live scratch file for deletion and ends the process with the status that Ctrl-C
// gives a program without a handler. Where Ctrl-C is ignored (a process started with it
// switched off), the system does not call the handler for it, so it stays ignored.
#include "platform/run_guard.h"

#include <windows.h>

#include "platform/scratch_file.h"
#include "platform/windows_interrupted_end.h"

namespace {

BOOL WINAPI discardAndEnd(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    discardLiveScratchFile();
    endAsInterrupted();
    return TRUE;
}

}  // namespace

void startRunGuard()
{
    mainThreadHandle();
    SetConsoleCtrlHandler(discardAndEnd, TRUE);
}

void ignoreFileSizeLimitSignal() {}
