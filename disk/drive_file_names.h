// The drive-letter names of the scratch and log files: the letter as typed, then ":\ORVANE.$$$"
// or ":\ORVANE.LOG", in a 14-byte buffer (13 characters and the terminator).
#pragma once

inline constexpr int driveFileNameSize = 14;
inline constexpr const char* scratchFileSuffix = ":\\ORVANE.$$$";
inline constexpr const char* logFileSuffix = ":\\ORVANE.LOG";

// Clears name, stores driveLetter in its first byte and appends suffix (12 characters).
void composeDriveFileName(char (&name)[driveFileNameSize], char driveLetter, const char* suffix);
