// The drive's folder comes from the RunSystem, so a test names one that exists or not.
#include "results/run/drive_check.h"

#include <algorithm>
#include <filesystem>

#include "results/run/build_search.h"

void noteMissingDrive(const RunRequest& request, const std::vector<PlannedBuild>& builds, const RunSystem& system)
{
    // Also returns for an empty list of builds. The drive letter is read only after this, so a run
    // without orvane needs none.
    if (std::none_of(builds.begin(), builds.end(), isOrvane))
        return;
    const std::string folder = system.driveDirectory(request.drive[0]);
    std::error_code error;
    // With the error_code overload a failed look yields false instead of throwing, so it ends in
    // the same note as a folder that is absent.
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        say(system.messages, "drive " + request.drive.substr(0, 1) + " is the folder " +
                                 (folder.empty() ? "(none)" : folder) + ", which does not exist: orvane cannot run there");
}

bool driveWritable(const RunRequest& request, const std::vector<PlannedBuild>& builds, const DriveFacts& drive,
                   const RunSystem& system)
{
    if (std::none_of(builds.begin(), builds.end(), isOrvane))
        return true;
    // The commas at both ends let ",ro," match a whole option wherever it stands: "ro,noatime"
    // matches, "rw,errors=remount-ro" does not. Empty options become ",," and pass.
    const std::string options = "," + drive.mountOptions + ",";
    if (options.find(",ro,") == std::string::npos)
        return true;
    say(system.messages, "drive " + request.drive.substr(0, 1) + " is the folder " + drive.directory +
                             ", on a file system mounted read-only (" + drive.mountOptions +
                             "): orvane cannot write its test file there; no run was made");
    return false;
}
