// Runs a built program as a child process for end-to-end tests: arguments, environment,
// bytes on standard input, an optional file-size limit, and a wrapper such as a tracer.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct RunOptions {
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;  // set in the child
    std::string standardInput;         // written to the child, then its input is closed
    long long fileSizeLimit = -1;      // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored; -1 = none
    bool fileSizeSignal = false;       // with the limit: SIGXFSZ left at its default, as ulimit -f in a shell
    std::vector<std::string> wrapper;  // command placed before the program, e.g. {"strace", ...}
    int timeoutSeconds = 120;
};

struct ProgramRun {
    std::string standardOutput;
    std::string standardError;
    int exitStatus = -1;    // the exit status, or -1 when the child did not exit normally
    int signalNumber = 0;   // the signal that ended the child, 0 if none
    bool timedOut = false;  // killed after timeoutSeconds
};

ProgramRun runProgram(const std::string& path, const RunOptions& options);

// Describes how a run ended, for failure messages.
std::string describeEnding(const ProgramRun& run);
