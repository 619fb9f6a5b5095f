// The signals that end a run early and must not leave its scratch file behind: Ctrl-C, Ctrl-\,
// kill, a closed terminal and a closed pipe. Shared by the run guard that handles them and by the scratch
// file, which holds them back while it changes what the handler would remove.
#pragma once

#include <csignal>

inline constexpr int interruptSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE};

// Holds the interrupt signals back for its lifetime, so a handler never sees a half-made change.
struct InterruptsHeld {
    InterruptsHeld()
    {
        sigset_t interrupts;
        sigemptyset(&interrupts);
        for (int signalNumber : interruptSignals)
            sigaddset(&interrupts, signalNumber);
        sigprocmask(SIG_BLOCK, &interrupts, &saved);
    }
    ~InterruptsHeld() { sigprocmask(SIG_SETMASK, &saved, nullptr); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

    sigset_t saved;
};
