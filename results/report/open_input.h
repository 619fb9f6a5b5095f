// The one way an input named on the command line is opened: "-" is standard input, switched to
// binary so that Windows hands over its bytes as they are (a CR LF, a Ctrl-Z), as a file's are;
// anything else is opened for reading in binary. Every reader opens through here, so "-" reads
// alike whichever command reads it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>

struct OpenInput {
    std::FILE* file = nullptr;  // null when it could not be opened, with errno saying why
    bool isStandardInput = false;
};

OpenInput openInput(const std::string& path);

// Closes a file opened by name; standard input is left open.
void closeInput(OpenInput& input);

// The whole of an input as its bytes, opened as above, so that a FIFO or standard input is read
// once and serves every reader after. False, with problem the system's reason, where it cannot be
// opened or read, or where it holds more than limit bytes (then bytes holds the first that
// crossed it, and problem says so).
bool readWholeInput(const std::string& path, std::string& bytes, std::string& problem,
                    std::size_t limit = std::numeric_limits<std::size_t>::max());

// Bytes already read, as a stream to read again from its start (a temporary file, removed when
// closed), for the readers that take a stream. Null, with problem the system's reason, where it
// cannot be made or written.
std::FILE* streamOfBytes(const std::string& bytes, std::string& problem);
