// strace's output taken apart, one system call per line, for the end-to-end tests that trace the
// real programs: the call's name, its arguments as strace prints them, and its result.
#pragma once

#include <string>
#include <vector>

struct TracedCall {
    std::string name;  // empty for a line that is no complete system call ("+++ exited ...")
    std::vector<std::string> arguments;
    std::string result;
    std::string line;  // the whole line, for messages
};

// One entry per non-empty line, in order; a leading process id (strace -f) is dropped.
std::vector<TracedCall> parseTrace(const std::string& trace);

// The bytes of a traced string argument: "\"ab\\n\"" gives "ab\n", as does "\"\\x61\\x62\\x0a\""
// (strace -xx). False when the argument is no complete quoted string, for instance one that
// strace cut short ("..." after the closing quote).
bool decodeTracedString(const std::string& argument, std::string& bytes);
