// POSIX run guard: one handler for the interrupt signals. It deletes the live scratch file, then
// raises the signal again; SA_RESETHAND has put back the default action, so the process ends by
// that signal (status 128 + n to a shell) as soon as the handler returns. The terminal needs no
// care here: the prompt restored it before the run began. SIGXFSZ is not among them: it is
// ignored from the start, as a write past a file size limit is an error the run reports.
#include "platform/run_guard.h"

#include <cerrno>
#include <csignal>

#include "platform/posix_interrupts.h"
#include "platform/scratch_file.h"

namespace {

void discardAndEnd(int signalNumber)
{
    const int savedErrno = errno;
    discardLiveScratchFile();
    raise(signalNumber);
    errno = savedErrno;
}

}  // namespace

void startRunGuard()
{
    struct sigaction guarding = {};
    guarding.sa_handler = discardAndEnd;
    guarding.sa_flags = SA_RESETHAND;
    // While one interrupt is handled the others wait, and end the program by the first one.
    sigemptyset(&guarding.sa_mask);
    for (int signalNumber : interruptSignals)
        sigaddset(&guarding.sa_mask, signalNumber);

    for (int signalNumber : interruptSignals) {
        struct sigaction current = {};
        sigaction(signalNumber, nullptr, &current);
        if (current.sa_handler == SIG_IGN)
            continue;
        sigaction(signalNumber, &guarding, nullptr);
    }
}

void ignoreFileSizeLimitSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
