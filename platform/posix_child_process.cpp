// POSIX child processes: posix_spawn into a process group of its own, so that a Ctrl-C at the
// terminal reaches only benchlog, which forwards exactly one SIGINT to the child; a child that
// got the signal twice could die in the middle of its own clean-up. wait4 hands back the child's
// resource usage with its status.
#include "platform/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

volatile std::sig_atomic_t runningChild = 0;
volatile std::sig_atomic_t receivedSignal = 0;

// Only async-signal-safe work: note the signal, pass it on.
void forwardInterruption(int signalNumber)
{
    const int savedErrno = errno;
    receivedSignal = signalNumber;
    if (runningChild > 0)
        kill(static_cast<pid_t>(runningChild), signalNumber);
    errno = savedErrno;
}

std::string readAll(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    return text;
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
    // The child starts with the default actions, whatever handlers benchlog has.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> words{programPath};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawnError = posix_spawn(&child, programPath.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawnError != 0) {
        ending.startError = std::strerror(spawnError);
        std::fclose(output);
        std::fclose(errors);
        return ending;
    }
    ending.started = true;
    runningChild = child;
    // An interruption that came before the child was known here is passed on now.
    if (receivedSignal != 0)
        kill(child, receivedSignal);

    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    runningChild = 0;

    if (WIFEXITED(status))
        ending.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        ending.signalNumber = WTERMSIG(status);
    ending.blockInputs = usage.ru_inblock;
    ending.blockOutputs = usage.ru_oublock;
    ending.userSeconds = secondsOf(usage.ru_utime);
    ending.systemSeconds = secondsOf(usage.ru_stime);
    ending.standardOutput = readAll(output);
    ending.standardError = readAll(errors);
    std::fclose(output);
    std::fclose(errors);
    return ending;
}

void installInterruptForwarding()
{
    for (int signalNumber : {SIGINT, SIGTERM}) {
        struct sigaction previous = {};
        sigaction(signalNumber, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction forwarding = {};
        forwarding.sa_handler = forwardInterruption;
        sigemptyset(&forwarding.sa_mask);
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
