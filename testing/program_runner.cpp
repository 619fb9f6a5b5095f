// Child processes with pipes on all three standard streams, read with poll so a program that
// writes a lot to one stream cannot block on a pipe while the test waits on the other.
#include "testing/program_runner.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Everything the child needs, made before the fork: a test may have threads of its own (a
// FIFO's writer, say), and one of them may hold the allocator's lock at the moment of the fork,
// so the child must call nothing that allocates between fork and exec.
struct ChildPlan {
    std::vector<std::string> words;
    std::vector<std::string> environment;
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::string failure;  // "cannot start PROGRAM: ", for when the exec fails
};

ChildPlan planChild(const std::string& path, const RunOptions& options)
{
    ChildPlan plan;
    plan.words = options.wrapper;
    plan.words.push_back(path);
    plan.words.insert(plan.words.end(), options.arguments.begin(), options.arguments.end());
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const auto& [name, value] : options.environment)
            replaced = replaced || text.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            plan.environment.push_back(text);
    }
    for (const auto& [name, value] : options.environment)
        plan.environment.push_back(name + "=" + value);
    for (std::string& word : plan.words)
        plan.argv.push_back(word.data());
    plan.argv.push_back(nullptr);
    for (std::string& entry : plan.environment)
        plan.envp.push_back(entry.data());
    plan.envp.push_back(nullptr);
    plan.failure = "cannot start " + plan.words.front() + ": ";
    return plan;
}

[[noreturn]] void execChild(const ChildPlan& plan, const RunOptions& options, int inputFd, int outputFd, int errorFd)
{
    dup2(inputFd, 0);
    dup2(outputFd, 1);
    dup2(errorFd, 2);
    if (options.fileSizeLimit >= 0) {
        std::signal(SIGXFSZ, options.fileSizeSignal ? SIG_DFL : SIG_IGN);  // an ignored disposition survives exec
        rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    execvpe(plan.argv[0], plan.argv.data(), plan.envp.data());
    // glibc's strerror hands back its own table's text for a known error, allocating nothing.
    const char* reason = std::strerror(errno);
    static_cast<void>(write(2, plan.failure.data(), plan.failure.size()));
    static_cast<void>(write(2, reason, std::strlen(reason)));
    static_cast<void>(write(2, "\n", 1));
    _exit(127);
}

double secondsNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

ProgramRun runProgram(const std::string& path, const RunOptions& options)
{
    int inputPipe[2];
    int outputPipe[2];
    int errorPipe[2];
    if (pipe2(inputPipe, O_CLOEXEC) != 0 || pipe2(outputPipe, O_CLOEXEC) != 0 ||
        pipe2(errorPipe, O_CLOEXEC) != 0)
        std::abort();

    const ChildPlan plan = planChild(path, options);
    const pid_t child = fork();
    if (child == 0)
        execChild(plan, options, inputPipe[0], outputPipe[1], errorPipe[1]);
    close(inputPipe[0]);
    close(outputPipe[1]);
    close(errorPipe[1]);

    ProgramRun run;
    std::size_t inputWritten = 0;
    int inputFd = inputPipe[1];
    if (options.standardInput.empty()) {
        close(inputFd);
        inputFd = -1;
    } else {
        // A child that writes before it has read all its input must not leave the runner stuck
        // in a write: the input is written as far as the pipe takes it, between reads.
        fcntl(inputFd, F_SETFL, fcntl(inputFd, F_GETFL) | O_NONBLOCK);
    }
    int outputFd = outputPipe[0];
    int errorFd = errorPipe[0];
    const double deadline = secondsNow() + options.timeoutSeconds;
    std::signal(SIGPIPE, SIG_IGN);

    while (outputFd >= 0 || errorFd >= 0) {
        pollfd watched[3];
        int count = 0;
        if (outputFd >= 0)
            watched[count++] = {outputFd, POLLIN, 0};
        if (errorFd >= 0)
            watched[count++] = {errorFd, POLLIN, 0};
        if (inputFd >= 0)
            watched[count++] = {inputFd, POLLOUT, 0};
        const double left = deadline - secondsNow();
        if (left <= 0) {
            run.timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        if (poll(watched, count, static_cast<int>(left * 1000) + 1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < count; ++i) {
            if (watched[i].revents == 0)
                continue;
            if (watched[i].fd == inputFd) {
                const ssize_t written = write(inputFd, options.standardInput.data() + inputWritten,
                                              options.standardInput.size() - inputWritten);
                if (written > 0)
                    inputWritten += static_cast<std::size_t>(written);
                if (written < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                if (written < 0 || inputWritten == options.standardInput.size()) {
                    close(inputFd);
                    inputFd = -1;
                }
                continue;
            }
            char chunk[65536];
            const ssize_t got = read(watched[i].fd, chunk, sizeof chunk);
            std::string& sink = watched[i].fd == outputFd ? run.standardOutput : run.standardError;
            if (got > 0) {
                sink.append(chunk, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(watched[i].fd);
                (watched[i].fd == outputFd ? outputFd : errorFd) = -1;
            }
        }
    }
    for (int fd : {inputFd, outputFd, errorFd})
        if (fd >= 0)
            close(fd);

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        run.signalNumber = WTERMSIG(status);
    return run;
}

std::string describeEnding(const ProgramRun& run)
{
    std::string text;
    if (run.timedOut)
        text = "timed out; ";
    if (run.signalNumber != 0)
        text += "ended by signal " + std::to_string(run.signalNumber);
    else
        text += "exit status " + std::to_string(run.exitStatus);
    return text + "\nstdout:\n" + run.standardOutput + "\nstderr:\n" + run.standardError;
}
