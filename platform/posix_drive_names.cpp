// POSIX has no drive letters: drive L is the directory $ORVANE_DRIVES/l (the letter lower-cased),
// /mnt when ORVANE_DRIVES is unset or empty, the usual place of drive letters on Linux systems
// that mount them. The backslash of the root directory becomes a slash.
#include "platform/drive_names.h"

#include <cstdlib>
#include <cstring>

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char lowerCased(char letter)
{
    return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
}

}  // namespace

bool mapDriveName(const char* logicalName, char* path, std::size_t pathSize)
{
    // Bytes of 128 and above are no letters here, whatever the locale says.
    if (!isAsciiLetter(logicalName[0]) || logicalName[1] != ':' || logicalName[2] != '\\')
        return false;
    const char* drives = std::getenv("ORVANE_DRIVES");
    if (drives == nullptr || *drives == '\0')
        drives = "/mnt";

    const std::size_t drivesLength = std::strlen(drives);
    const char* rest = logicalName + 3;
    const std::size_t restLength = std::strlen(rest);
    // drives, "/", letter, "/", rest, terminator
    if (drivesLength + 3 + restLength + 1 > pathSize)
        return false;

    char* out = path;
    std::memcpy(out, drives, drivesLength);
    out += drivesLength;
    *out++ = '/';
    *out++ = lowerCased(logicalName[0]);
    *out++ = '/';
    for (std::size_t i = 0; i < restLength; ++i)
        *out++ = rest[i] == '\\' ? '/' : rest[i];
    *out = '\0';
    return true;
}
