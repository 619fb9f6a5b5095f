// The buffer is cleared first, so a zero drive letter (an empty first argument) leaves an empty
// name, which names no drive.
#include "disk/drive_file_names.h"

#include <cstring>

void composeDriveFileName(char (&name)[driveFileNameSize], char driveLetter, const char* suffix)
{
    std::memset(name, 0, sizeof name);
    name[0] = driveLetter;
    std::strncat(name + 1, suffix, driveFileNameSize - 2);
}
