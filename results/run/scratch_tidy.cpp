// orvane deletes its scratch file when a signal ends it, but an older build or a child killed
// outright leaves it. It is ours only while no other run holds the drive: the lock orvane takes
// for its whole run tells, and holding it while removing keeps a new run from starting between
// the check and the removal.
#include "results/run/scratch_tidy.h"

#include <filesystem>
#include <string>

#include "disk/drive_file_names.h"
#include "platform/drive_lock.h"
#include "platform/drive_names.h"

bool tidyScratchFile(char driveLetter)
{
    const std::string logical = std::string(1, driveLetter) + scratchFileSuffix;
    char path[4096];
    if (!mapDriveName(logical.c_str(), path, sizeof path))
        return false;
    std::string scratch = path;
    const auto removeRegularFile = [](void* context) {
        const std::string& file = *static_cast<const std::string*>(context);
        std::error_code error;
        if (std::filesystem::symlink_status(file, error).type() == std::filesystem::file_type::regular)
            std::filesystem::remove(file, error);
    };
    return whileDriveLocked(logical.c_str(), removeRegularFile, &scratch) == DriveLock::Held;
}
