// The one way an input named on the command line is opened: "-" is standard input, switched to
// binary so that Windows hands over its bytes as they are (a CR LF, a Ctrl-Z), as a file's are;
// anything else is opened for reading in binary. Every reader opens through here, so "-" reads
// alike whichever command reads it.
#pragma once

#include <cstdio>
#include <string>

struct OpenInput {
    std::FILE* file = nullptr;  // null when it could not be opened, with errno saying why
    bool isStandardInput = false;
};

OpenInput openInput(const std::string& path);

// Closes a file opened by name; standard input is left open.
void closeInput(OpenInput& input);
