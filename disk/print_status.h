// Status and error messages of orvane. They always go to the console, also when the report goes
// to the log file, so a log-mode run still shows its progress and its failures.
#pragma once

// Prints text through "%s" (never as a format of its own) in one write to the unbuffered console;
// returns the count of characters printed.
int printStatus(const char* text);
