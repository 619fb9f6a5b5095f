// The three settings of a run, settled from the command line: drive, file size, log switch.
// Only the first character of each argument counts, so "10" is 1 MB and ":" is 10 MB.
#pragma once

#include <cstdint>

// The file sizes a run can take, in MB; any other size argument gives the default.
inline constexpr std::int32_t smallestFileSizeMB = 1;
inline constexpr std::int32_t largestFileSizeMB = 10;

struct RunSettings {
    char driveLetter = 0;         // exactly as typed; the report upper-cases it
    std::int32_t fileSizeMB = 2;  // 1 to 10
    std::int32_t logToFile = 0;   // 0 = report on the console, 1 = appended to the log file
};

// The settings the arguments give. Without arguments driveLetter stays 0 and the drive comes
// from the prompt (see needsDrivePrompt); an empty first argument is a zero drive letter.
RunSettings settleRunSettings(int argc, const char* const argv[]);

// True when there is no drive argument at all.
bool needsDrivePrompt(int argc);

// A digit as the drive ends the run at once with status 1 ("or a number to cancel").
bool isCancelDrive(char driveLetter);
