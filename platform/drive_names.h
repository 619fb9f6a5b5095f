// Drive-letter names of orvane's two files ("d:\ORVANE.$$$", "d:\ORVANE.LOG") turned into the
// paths this system opens. The programs keep the drive-letter form; only this layer knows paths.
#pragma once

#include <cstddef>

// Writes the path that logicalName names into path (pathSize bytes, zero-terminated). False when
// the name names no drive (its first character is not an ASCII letter, or it lacks the ":\"
// after the letter) or when the path does not fit.
bool mapDriveName(const char* logicalName, char* path, std::size_t pathSize);
