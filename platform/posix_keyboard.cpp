// POSIX keyboard: a terminal on standard input is switched to non-canonical input without echo
// (one byte per read, no Enter needed); anything else is read one byte at a time, so that the
// bytes after the accepted key stay unread. ISIG stays on: Ctrl-C still ends the program, and the
// handlers below put the terminal back before the signal's default action ends it. Ctrl-Z stops
// the program with the terminal put back too, and when it is continued (fg) the prompt returns
// to one-key reading without echo and goes on waiting.
#include "platform/keyboard.h"

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace {

// SIGPIPE: a prompt whose output is a closed pipe ends at its next bell.
const int restoringSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int restoringSignalCount = sizeof restoringSignals / sizeof restoringSignals[0];

termios savedTerminal;
termios oneKeyTerminal;
volatile sig_atomic_t terminalChanged = 0;
struct sigaction savedActions[restoringSignalCount];
struct sigaction savedStopAction;
struct sigaction savedContinueAction;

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

void stopWithTerminalRestored(int);

void installStopHandler()
{
    struct sigaction stopping = {};
    stopping.sa_handler = stopWithTerminalRestored;
    stopping.sa_flags = SA_RESTART;  // the key read goes on after the stop
    sigemptyset(&stopping.sa_mask);
    sigaction(SIGTSTP, &stopping, nullptr);
}

// Ctrl-Z: the terminal goes back to the shell as it was, then the program stops by the default
// action of SIGTSTP; raise returns once it is continued.
void stopWithTerminalRestored(int)
{
    const int savedErrno = errno;
    if (terminalChanged != 0)
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    installStopHandler();
    errno = savedErrno;
}

// Continued, after Ctrl-Z or any other stop: one-key reading without echo again. Continued in
// the background, the terminal refuses the change with SIGTTOU, which stops the program until it
// is brought to the foreground and continued once more.
void resumeOneKeyReading(int)
{
    const int savedErrno = errno;
    if (terminalChanged != 0)
        tcsetattr(STDIN_FILENO, TCSANOW, &oneKeyTerminal);
    errno = savedErrno;
}

void installStopHandlers()
{
    sigaction(SIGTSTP, nullptr, &savedStopAction);
    sigaction(SIGCONT, nullptr, &savedContinueAction);
    // Where stopping is ignored (no job control), Ctrl-Z does nothing, as the user arranged.
    if (savedStopAction.sa_handler != SIG_IGN)
        installStopHandler();
    struct sigaction continuing = {};
    continuing.sa_handler = resumeOneKeyReading;
    continuing.sa_flags = SA_RESTART;
    sigemptyset(&continuing.sa_mask);
    sigaction(SIGCONT, &continuing, nullptr);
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
    sigaction(SIGTSTP, &savedStopAction, nullptr);
    sigaction(SIGCONT, &savedContinueAction, nullptr);
}

}  // namespace

void startKeyReading()
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
        return;
    oneKeyTerminal = savedTerminal;
    oneKeyTerminal.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    oneKeyTerminal.c_cc[VMIN] = 1;
    oneKeyTerminal.c_cc[VTIME] = 0;
    installRestoringHandlers();
    installStopHandlers();
    terminalChanged = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &oneKeyTerminal) != 0) {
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
