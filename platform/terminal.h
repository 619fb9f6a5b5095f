// Whether standard error is a terminal: benchlog draws its progress bar only there, and writes
// plain lines anywhere else (a pipe, a file, a CI log).
#pragma once

bool standardErrorIsTerminal();
