// A built program started in the background, for tests that act on it while it runs: read its
// output as it comes, stop it, signal it, start another beside it, then see how it ended.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "testing/program_runner.h"

struct StartedProgram {
    pid_t pid = -1;
    int outputFd = -1;   // the test's end of the program's standard output
    std::string output;  // what it has written so far
};

// Starts path with the arguments, environment and wrapper of options (its standard input is
// empty, its standard error is discarded); every signal in ignoredSignals starts out ignored, as
// nohup or a shell's trap leaves it.
StartedProgram startProgram(const std::string& path, const RunOptions& options,
                            const std::vector<int>& ignoredSignals = {});

// Reads output until it contains expected (true) or timeoutMs pass (false).
bool readOutputUntil(StartedProgram& program, const std::string& expected, int timeoutMs);

// Closes the test's end of the output pipe: the program's next write meets a closed pipe.
void closeOutput(StartedProgram& program);

// Reads the rest of the output and waits for the end; the program is killed after timeoutSeconds
// (timedOut is then set).
ProgramRun waitForProgram(StartedProgram& program, int timeoutSeconds);
