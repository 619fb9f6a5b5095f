// The log file is a C stream on every system: "a" appends in the platform's text mode (LF on
// POSIX, CR LF on Windows), and the report's writes are not timed, so a stream buffer costs nothing.
#include "platform/log_file.h"

#include "platform/drive_names.h"

namespace {

// Room for any path this system can open (PATH_MAX on Linux, MAX_PATH on Windows).
constexpr std::size_t logPathSize = 4096;

}  // namespace

std::FILE* openLogFile(const char* logicalName)
{
    char path[logPathSize];
    if (!mapDriveName(logicalName, path, sizeof path))
        return nullptr;
    return std::fopen(path, "a");
}
