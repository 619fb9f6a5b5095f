// Runs a program on a pseudo-terminal, so tests can type keys at an interactive prompt and see
// exactly what a person at a terminal would see, echo and bells included.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct PtyProgram {
    int masterFd = -1;  // the test's side: read the screen, write keys
    int slaveFd = -1;   // kept open by the test, so the terminal's settings can be read after exit
    pid_t pid = -1;
    std::string screen;  // everything the program has written so far
};

PtyProgram startOnPty(const std::string& path, const std::vector<std::string>& arguments,
                      const std::vector<std::pair<std::string, std::string>>& environment);

// Reads output until `screen` contains `expected` (true) or the timeout passes (false).
bool readUntil(PtyProgram& program, const std::string& expected, int timeoutMs);

// Reads output until `condition` holds (true) or the timeout passes (false). The condition is
// asked again at least every few milliseconds, so it may wait for something other than output,
// such as a file the program makes, while the output keeps being read.
bool readUntil(PtyProgram& program, const std::function<bool()>& condition, int timeoutMs);

void typeKeys(PtyProgram& program, const std::string& keys);

// Reads the remaining output and waits for the exit; returns the exit status, or -1 when the
// program did not exit by itself within the timeout (it is then killed).
int finishPtyProgram(PtyProgram& program, int timeoutSeconds);

// Reads output while waiting up to timeoutMs for the exit: the exit status, -1 when a signal
// ended the program, or stillRunning, and then the program is left as it is, to be looked at.
constexpr int stillRunning = -2;
int awaitPtyExit(PtyProgram& program, int timeoutMs);
