// Standard input and output as plain bytes. On Windows both start in text mode, which folds
// CR LF to LF and ends input at a Ctrl-Z; benchlog reads the line ends itself and writes the same
// bytes on every system.
#pragma once

#include <cstdio>

void makeStandardInputBinary();
void makeStandardOutputBinary();

// True when the stream is a file on a disk, which can be read once, rewound and read again; a
// pipe, a FIFO, a terminal or a stream in memory cannot be relied on to.
bool canReadAgain(std::FILE* stream);

// A new, empty file to write and read back, removed when closed (or when the program ends): in
// the system's folder for temporary files. Null, with errno set, when none can be made.
std::FILE* temporaryStream();
