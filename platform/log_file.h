// The log file of orvane's log mode, opened by its drive-letter name for appending in text mode.
#pragma once

#include <cstdio>

// Null when the name names no drive or the file cannot be opened.
std::FILE* openLogFile(const char* logicalName);
