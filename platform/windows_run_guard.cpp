// Windows run guard: a console control handler, which the system runs in a thread of its own. It
// marks the live scratch file for deletion and ends the process with the status that Ctrl-C
// gives a program without a handler. Where Ctrl-C is ignored (a process started with it
// switched off), the system does not call the handler for it, so it stays ignored.
//
// The process ends by TerminateProcess, as abruptly as a signal's default action ends it on POSIX.
// ExitProcess would stop the main thread wherever it is and then run the C runtime's exit code,
// which can wait for ever on a lock (of a stream, of the heap) that the stopped thread held in the
// middle of a message or an allocation. Nothing is lost that a signal would keep on POSIX: standard
// output has no buffer, and a log block still in its stream's buffer is lost there too.
#include "platform/run_guard.h"

#include <windows.h>

#include "platform/scratch_file.h"

namespace {

BOOL WINAPI discardAndEnd(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    discardLiveScratchFile();
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    return TRUE;
}

}  // namespace

void startRunGuard()
{
    SetConsoleCtrlHandler(discardAndEnd, TRUE);
}
