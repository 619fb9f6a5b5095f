// Background children with their output on a pipe, read with poll so the test never blocks on a
// program that has stopped writing.
#include "testing/started_program.h"
#include "testing/exec_words.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Appends what arrives within timeoutMs; false when nothing came.
bool readSome(StartedProgram& program, int timeoutMs)
{
    // A closed pipe returns false at once, without the timeoutMs wait, so a caller that loops must
    // pause or stop by itself.
    if (program.outputFd < 0)
        return false;
    pollfd watched{program.outputFd, POLLIN, 0};
    if (poll(&watched, 1, timeoutMs) <= 0)
        return false;
    char chunk[4096];
    const ssize_t got = read(program.outputFd, chunk, sizeof chunk);
    // A hang-up also wakes poll, and read then gives 0: the end of output closes the descriptor
    // and sets it to -1, which is how callers tell it from mere silence. An interrupted read
    // leaves the pipe open for the next try.
    if (got <= 0) {
        if (got == 0 || errno != EINTR)
            closeOutput(program);
        return false;
    }
    program.output.append(chunk, static_cast<std::size_t>(got));
    return true;
}

}  // namespace

StartedProgram startProgram(const std::string& path, const RunOptions& options, const std::vector<int>& ignoredSignals)
{
    int outputPipe[2];
    // Close-on-exec keeps both pipe ends out of the started program; the copy that dup2 makes as
    // descriptor 1 does not carry the flag and stays open.
    if (pipe2(outputPipe, O_CLOEXEC) != 0)
        std::abort();
    StartedProgram program;
    program.pid = fork();
    if (program.pid == 0) {
        const int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(outputPipe[1], 1);
        dup2(nothing, 2);
        for (int signalNumber : ignoredSignals)
            std::signal(signalNumber, SIG_IGN);
        // An ignored signal stays ignored across exec, so one that the test process itself ignores
        // would reach the program that way. These four go back to their default unless the caller
        // asked for them to be ignored.
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            if (std::find(ignoredSignals.begin(), ignoredSignals.end(), signalNumber) == ignoredSignals.end())
                std::signal(signalNumber, SIG_DFL);
        for (const auto& [name, value] : options.environment)
            setenv(name.c_str(), value.c_str(), 1);
        // The wrapper's words come first, so a wrapper {"nice", "-n", "5"} runs as: nice -n 5 path
        // arguments.
        std::vector<std::string> words = options.wrapper;
        words.push_back(path);
        words.insert(words.end(), options.arguments.begin(), options.arguments.end());
        execWords(std::move(words));
    }
    // The parent must give up its copy of the write end, or the pipe would never report its end
    // after the program exits.
    close(outputPipe[1]);
    program.outputFd = outputPipe[0];
    return program;
}

bool readOutputUntil(StartedProgram& program, const std::string& expected, int timeoutMs)
{
    const int stepMs = 5;
    for (int waited = 0; waited <= timeoutMs; waited += stepMs) {
        // The search covers all output so far, so a text that arrives split over two reads is
        // still found.
        if (program.output.find(expected) != std::string::npos)
            return true;
        // Silence alone goes round again; a closed pipe ends the loop, as nothing more can come.
        if (!readSome(program, stepMs) && program.outputFd < 0)
            break;
    }
    return program.output.find(expected) != std::string::npos;
}

void closeOutput(StartedProgram& program)
{
    if (program.outputFd >= 0)
        close(program.outputFd);
    program.outputFd = -1;
}

ProgramRun waitForProgram(StartedProgram& program, int timeoutSeconds)
{
    ProgramRun run;
    int status = 0;
    const int stepMs = 10;
    for (int waited = 0;; waited += stepMs) {
        // Reading goes on during the wait, because a program that fills the pipe would block in
        // its write and never end.
        readSome(program, stepMs);
        const pid_t ended = waitpid(program.pid, &status, WNOHANG);
        if (ended == program.pid)
            break;
        // With the pipe closed readSome returns at once, so this sleep gives the pass its 10 ms
        // and keeps the loop from spinning.
        if (program.outputFd < 0)
            usleep(stepMs * 1000);
        if (waited > timeoutSeconds * 1000) {
            run.timedOut = true;
            kill(program.pid, SIGKILL);
            waitpid(program.pid, &status, 0);
            break;
        }
    }
    // Output may still sit in the pipe after the exit. The 50 ms limit ends the drain even when a
    // child of the program holds the write end open and stays silent.
    while (readSome(program, 50)) {
    }
    closeOutput(program);
    run.standardOutput = program.output;
    if (WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        run.signalNumber = WTERMSIG(status);
    return run;
}
