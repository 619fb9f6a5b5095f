// Standard output for large results: bytes gathered in a buffer and written in large pieces,
// with a failed write (a full disk, a closed pipe) noticed and reported once.
#pragma once

#include <string>

struct OutputWriter {
    std::string pending;
    bool failed = false;
    int error = 0;  // errno of the first failed write
};

void startOutput(OutputWriter& writer);
// Writes out what is pending once it is large; call after appending.
void writeWhenFull(OutputWriter& writer);
// Drops what is pending, and writes out nothing more.
void discardPending(OutputWriter& writer);
// Writes the rest and flushes; false (with a message on standard error) when any write failed.
bool finishOutput(OutputWriter& writer);
