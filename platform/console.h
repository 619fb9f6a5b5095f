// Console output: both programs switch standard output to unbuffered mode before printing, so each
// message is one write that reaches the screen before the long test that follows it.
//
// A console that cannot be written (closed, full, a broken pipe, a device error) does not stop a
// run: its work and its files end as they would, and only then does the program say, on standard
// error, that its output was lost, and end with status 1. Every check of a write happens between
// the tests, never inside a timed span.
#pragma once

// First thing at start-up: keeps closed standard descriptors from being taken by the program's
// files, then switches standard output to unbuffered mode.
void startConsole();

void makeStandardOutputUnbuffered();

// Keeps the first failed console write and its error: result is what a print returned, negative
// when it failed (errno then tells why).
void noteConsoleWrite(int result);

// Keeps a failure that the standard output stream has marked since, for prints made elsewhere
// (errno still tells why, as the failed write was the last call that set it).
void noteConsoleStream();

// At the very end: when a console write failed, prints "<programName>: cannot write to standard
// output: <reason>" as one line on standard error (unless that was closed at start-up) and gives 1;
// otherwise status.
int finishConsole(const char* programName, int status);
