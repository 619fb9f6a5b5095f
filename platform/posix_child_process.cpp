// POSIX child processes: posix_spawn into a process group of its own, so that a Ctrl-C at the
// terminal reaches only benchlog, which forwards exactly one SIGINT to the child; a child that
// got the signal twice could die in the middle of its own clean-up. The interrupt signals are
// held back from just before the spawn until the child is known to the handler, so a signal in
// between is passed on by the handler or by the check after the spawn, never by both. wait4
// hands back the child's resource usage with its status.
#include "platform/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

// The signals that end a run early, as orvane's run guard treats them, and SIGQUIT.
constexpr int forwardedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

sigset_t forwardedSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signalNumber : forwardedSignals)
        sigaddset(&set, signalNumber);
    return set;
}

volatile std::sig_atomic_t runningChild = 0;
volatile std::sig_atomic_t receivedSignal = 0;

// What the child is sent for a signal: the signal itself, except SIGQUIT, whose default action
// would dump the child's core; the child is asked to end as a termination request asks it.
int signalForChild(int signalNumber)
{
    return signalNumber == SIGQUIT ? SIGTERM : signalNumber;
}

// Only async-signal-safe work: note the signal, pass it on.
void forwardInterruption(int signalNumber)
{
    const int savedErrno = errno;
    receivedSignal = signalNumber;
    if (runningChild > 0)
        kill(static_cast<pid_t>(runningChild), signalForChild(signalNumber));
    errno = savedErrno;
}

KeptOutput readKept(std::FILE* file)
{
    std::rewind(file);
    return keepHeadAndTail([file](char* buffer, std::size_t size) { return std::fread(buffer, 1, size, file); });
}

double secondsOf(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

ChildEnding runChild(const std::string& programPath, const std::vector<std::string>& arguments)
{
    ChildEnding ending;
    std::FILE* output = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    if (output == nullptr || errors == nullptr) {
        ending.startError = std::string("no temporary file for the output: ") + std::strerror(errno);
        if (output != nullptr)
            std::fclose(output);
        if (errors != nullptr)
            std::fclose(errors);
        return ending;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fileno(output), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(errors), STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    // The child starts with the default actions, whatever handlers benchlog has (SIGXFSZ, which
    // benchlog ignores, included), and with the signal mask benchlog had before it held the
    // interrupts back.
    const sigset_t forwarded = forwardedSet();
    sigset_t defaulted = forwarded;
    sigaddset(&defaulted, SIGXFSZ);
    sigset_t callerMask;
    pthread_sigmask(SIG_BLOCK, &forwarded, &callerMask);
    posix_spawnattr_setsigdefault(&attributes, &defaulted);
    posix_spawnattr_setsigmask(&attributes, &callerMask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> words{programPath};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    // An interruption before this point means the user wants no further run.
    const int spawnError = receivedSignal != 0
                               ? EINTR
                               : posix_spawn(&child, programPath.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawnError != 0) {
        pthread_sigmask(SIG_SETMASK, &callerMask, nullptr);
        ending.startError = spawnError == EINTR ? "interrupted before it started" : std::strerror(spawnError);
        std::fclose(output);
        std::fclose(errors);
        return ending;
    }
    ending.started = true;
    runningChild = child;
    // A signal that arrived while they were held back waits until the mask is restored, and the
    // handler then passes it on itself.
    pthread_sigmask(SIG_SETMASK, &callerMask, nullptr);

    // The child is waited for without being reaped first: until the handler has forgotten it,
    // its number stays its own and a late signal cannot reach a process that took the number over.
    siginfo_t ended{};
    while (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    pthread_sigmask(SIG_BLOCK, &forwarded, nullptr);
    runningChild = 0;
    pthread_sigmask(SIG_SETMASK, &callerMask, nullptr);
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }

    if (WIFEXITED(status))
        ending.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        ending.signalNumber = WTERMSIG(status);
    ending.blockInputs = usage.ru_inblock;
    ending.blockOutputs = usage.ru_oublock;
    ending.userSeconds = secondsOf(usage.ru_utime);
    ending.systemSeconds = secondsOf(usage.ru_stime);
    KeptOutput kept = readKept(output);
    ending.standardOutput = std::move(kept.text);
    ending.standardOutputCut = kept.bytesCut;
    kept = readKept(errors);
    ending.standardError = std::move(kept.text);
    ending.standardErrorCut = kept.bytesCut;
    std::fclose(output);
    std::fclose(errors);
    return ending;
}

void installInterruptForwarding()
{
    for (int signalNumber : forwardedSignals) {
        struct sigaction previous = {};
        sigaction(signalNumber, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction forwarding = {};
        forwarding.sa_handler = forwardInterruption;
        // One handler at a time: a second signal waits until the first has been noted.
        forwarding.sa_mask = forwardedSet();
        sigaction(signalNumber, &forwarding, nullptr);
    }
}

int interruptionSignal()
{
    return receivedSignal;
}

int statusForInterruption(int signalNumber)
{
    return 128 + signalNumber;
}

bool writeWithoutPipeSignal(std::FILE* stream, const std::string& text)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
    const int error = errno;
    // The write's own SIGPIPE is taken back here; one sent by someone else before it stays
    // pending and reaches the handler as an interruption.
    if (!written && error == EPIPE && sigismember(&pendingBefore, SIGPIPE) == 0) {
        const timespec noWait{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!written)
        std::clearerr(stream);
    errno = error;
    return written;
}
