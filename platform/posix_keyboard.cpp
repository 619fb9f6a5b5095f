// POSIX keyboard: a terminal on standard input is switched to non-canonical input without echo
// (one byte per read, no Enter needed); anything else is read one byte at a time, so that the
// bytes after the accepted key stay unread. ISIG stays on: Ctrl-C still ends the program, and the
// handlers below put the terminal back before the signal's default action ends it.
#include "platform/keyboard.h"

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace {

const int restoringSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int restoringSignalCount = sizeof restoringSignals / sizeof restoringSignals[0];

termios savedTerminal;
volatile sig_atomic_t terminalChanged = 0;
struct sigaction savedActions[restoringSignalCount];

void restoreTerminal()
{
    if (terminalChanged != 0) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        terminalChanged = 0;
    }
}

// SA_RESETHAND has already put back the default action; the raised signal is delivered as soon
// as this handler returns, with the terminal as it was.
void restoreAndEnd(int signalNumber)
{
    const int savedErrno = errno;
    restoreTerminal();
    raise(signalNumber);
    errno = savedErrno;
}

void installRestoringHandlers()
{
    for (int i = 0; i < restoringSignalCount; ++i) {
        sigaction(restoringSignals[i], nullptr, &savedActions[i]);
        // A signal the user chose to ignore (nohup, for example) stays ignored.
        if (savedActions[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction restoring = {};
        restoring.sa_handler = restoreAndEnd;
        restoring.sa_flags = SA_RESETHAND;
        sigemptyset(&restoring.sa_mask);
        sigaction(restoringSignals[i], &restoring, nullptr);
    }
}

void removeRestoringHandlers()
{
    for (int i = 0; i < restoringSignalCount; ++i)
        sigaction(restoringSignals[i], &savedActions[i], nullptr);
}

}  // namespace

void startKeyReading()
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
        return;
    termios oneKey = savedTerminal;
    oneKey.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    oneKey.c_cc[VMIN] = 1;
    oneKey.c_cc[VTIME] = 0;
    installRestoringHandlers();
    terminalChanged = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &oneKey) != 0) {
        terminalChanged = 0;
        removeRestoringHandlers();
    }
}

int readKey()
{
    unsigned char key = 0;
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, &key, 1);
        if (got == 1)
            return key;
        if (got < 0 && errno == EINTR)
            continue;
        return -1;
    }
}

void stopKeyReading()
{
    if (terminalChanged == 0)
        return;
    restoreTerminal();
    removeRestoringHandlers();
}
