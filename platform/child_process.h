// Starting one benchmark program as a child and waiting for it, for benchlog run. The child's
// standard output and error go to temporary files, not pipes, so that while it runs benchlog does
// nothing but wait: no reads, no polling, no output of its own competing with the measurement.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/kept_output.h"

struct ChildEnding {
    bool started = false;
    std::string startError;      // why the program could not be started
    int exitStatus = -1;         // -1 when a signal ended the child
    int signalNumber = 0;        // the signal that ended it, 0 if none
    std::string standardOutput;  // what it wrote, read after it ended; as keepHeadAndTail keeps it
    std::string standardError;
    long long standardOutputCut = 0;  // bytes left out of each at keptOutputBytes
    long long standardErrorCut = 0;
    long long blockInputs = -1;   // block reads and writes from the child's resource usage;
    long long blockOutputs = -1;  // -1 where the system does not count them
    double userSeconds = 0.0;
    double systemSeconds = 0.0;
};

// Runs programPath with the arguments (argv[1] on) and this process's environment; standard
// input is empty. Returns when the child has ended.
ChildEnding runChild(const std::string& programPath, const std::vector<std::string>& arguments);

// From now on Ctrl-C, a termination request, a closed terminal (SIGHUP), SIGQUIT and SIGPIPE are
// not the end of benchlog: the signal is handed to the running child exactly once, the child
// ends in its own way, and interruptionSignal() reports it. A signal the user chose to ignore
// stays ignored. Once an interruption has come, runChild starts no further child.
void installInterruptForwarding();
int interruptionSignal();  // 0 until an interruption came

// The status a shell reports for a program ended by that signal (130 for Ctrl-C).
int statusForInterruption(int signalNumber);

// Writes text to stream and flushes it. A closed pipe or terminal behind the stream fails the
// write (false) instead of raising SIGPIPE, which benchlog would otherwise take for an
// interruption, or die of.
bool writeWithoutPipeSignal(std::FILE* stream, const std::string& text);
