// Pseudo-terminal sessions built from posix_openpt: the child gets a new session with the slave
// as its controlling terminal on all three standard streams.
#include "testing/pty_runner.h"
#include "testing/exec_words.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// Starts a program on a new pseudo-terminal and lets a test converse with it through the master
// side. Output reaches the screen text only while one of the reading functions runs, so waiting
// for text, for a condition or for the exit all go through the same short poll and read. The
// screen only grows, so a search also finds text from before the latest keys. A session ends with
// a wait that reaps the child.
PtyProgram startOnPty(const std::string& path, const std::vector<std::string>& arguments,
                      const std::vector<std::pair<std::string, std::string>>& environment)
{
    PtyProgram program;
    program.masterFd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (program.masterFd < 0 || grantpt(program.masterFd) != 0 || unlockpt(program.masterFd) != 0)
        std::abort();
    char slaveName[128];
    if (ptsname_r(program.masterFd, slaveName, sizeof slaveName) != 0)
        std::abort();
    program.slaveFd = open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (program.slaveFd < 0)
        std::abort();

    program.pid = fork();
    if (program.pid == 0) {
        // Only a session leader without a terminal can acquire one, so setsid must come before
        // TIOCSCTTY.
        setsid();
        const int terminal = open(slaveName, O_RDWR);
        ioctl(terminal, TIOCSCTTY, 0);
        dup2(terminal, 0);
        dup2(terminal, 1);
        dup2(terminal, 2);
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<std::string> words{path};
        words.insert(words.end(), arguments.begin(), arguments.end());
        execWords(std::move(words));
    }
    return program;
}

namespace {

// Appends what is readable within timeoutMs; false when nothing more will come.
bool readSome(PtyProgram& program, int timeoutMs)
{
    pollfd watched{program.masterFd, POLLIN, 0};
    if (poll(&watched, 1, timeoutMs) <= 0)
        return false;
    char chunk[4096];
    const ssize_t got = read(program.masterFd, chunk, sizeof chunk);
    if (got <= 0)
        return false;
    program.screen.append(chunk, static_cast<std::size_t>(got));
    return true;
}

}  // namespace

bool readUntil(PtyProgram& program, const std::string& expected, int timeoutMs)
{
    return readUntil(program, [&] { return program.screen.find(expected) != std::string::npos; }, timeoutMs);
}

bool readUntil(PtyProgram& program, const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        // The condition is asked once more, since it may have come true during the last read.
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        // The result is ignored: a quiet terminal does not end the wait.
        readSome(program, 2);
    }
    return true;
}

void typeKeys(PtyProgram& program, const std::string& keys)
{
    // A partial write counts as a failure too, so a test never goes on with half its keys typed.
    if (write(program.masterFd, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        std::abort();
}

int awaitPtyExit(PtyProgram& program, int timeoutMs)
{
    int status = 0;
    const int stepMs = 20;
    for (int waited = 0; waited <= timeoutMs; waited += stepMs) {
        // Reading goes on during the wait, because a program blocked on a full terminal buffer
        // could not exit.
        readSome(program, stepMs);
        const pid_t ended = waitpid(program.pid, &status, WNOHANG);
        if (ended == program.pid) {
            // Output written just before the exit may still be in the terminal, so it is drained
            // until 50 ms pass without any.
            while (readSome(program, 50)) {
            }
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    return stillRunning;
}

int finishPtyProgram(PtyProgram& program, int timeoutSeconds)
{
    const int status = awaitPtyExit(program, timeoutSeconds * 1000);
    if (status != stillRunning)
        return status;
    int ignored = 0;
    kill(program.pid, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait collects the child and leaves no zombie.
    waitpid(program.pid, &ignored, 0);
    return -1;
}
