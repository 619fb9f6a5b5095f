// Windows has drive letters of its own: a logical name is already the path to open.
#include "platform/drive_names.h"

#include <cstring>

bool mapDriveName(const char* logicalName, char* path, std::size_t pathSize)
{
    const char first = logicalName[0];
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')))
        return false;
    const std::size_t length = std::strlen(logicalName);
    if (length + 1 > pathSize)
        return false;
    std::memcpy(path, logicalName, length + 1);
    return true;
}
