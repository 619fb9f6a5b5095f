// How the exit code of a Windows process reads as an ending. A console program ended by Ctrl-C,
// Ctrl-Break or a closed console window exits with STATUS_CONTROL_C_EXIT (0xC000013A): that is
// an interruption, recorded as SIGINT is on POSIX, not as the exit status -1073741510. Plain C++
// with the code written out, so the reading is tested on every system.
#pragma once

#include <csignal>

#include "platform/child_process.h"

inline constexpr unsigned long controlCExitCode = 0xC000013AUL;

inline void readExitCode(ChildEnding& ending, unsigned long code)
{
    if (code == controlCExitCode) {
        ending.exitStatus = -1;
        ending.signalNumber = SIGINT;
        return;
    }
    ending.exitStatus = static_cast<int>(code);
}
