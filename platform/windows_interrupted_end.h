// How a console control handler ends the program on Ctrl-C, Ctrl-Break or a closed console
// window: with the status Windows gives a program ended by Ctrl-C, and with nothing of the
// program left to run. Shared by the prompt's handler and the run guard's.
#pragma once

#include <windows.h>

// The thread that runs main. Asked for first by the code that installs a handler, on that thread.
inline HANDLE mainThreadHandle()
{
    static const HANDLE thread = [] {
        HANDLE duplicate = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &duplicate, 0, FALSE,
                             DUPLICATE_SAME_ACCESS))
            return static_cast<HANDLE>(nullptr);
        return duplicate;
    }();
    return thread;
}

// Called on the handler's own thread. The main thread is ended first, and waited for: under wine,
// ending the process while its main thread still ran deadlocked now and then (4 of 1200 runs
// interrupted the moment their scratch file appeared, none of 2400 since). Then TerminateProcess,
// as abrupt as a signal's default action on POSIX: ExitProcess would run the C runtime's exit
// code, which can wait for ever on a lock (of a stream, of the heap) the stopped thread held.
// Nothing is lost that a signal would keep on POSIX: standard output has no buffer, and a log
// block still in its stream's buffer is lost there too.
inline void endAsInterrupted()
{
    const HANDLE mainThread = mainThreadHandle();
    if (mainThread != nullptr && GetThreadId(mainThread) != GetCurrentThreadId() &&
        TerminateThread(mainThread, static_cast<DWORD>(STATUS_CONTROL_C_EXIT)))
        WaitForSingleObject(mainThread, 2000);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}
