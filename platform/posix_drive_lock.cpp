// POSIX drive lock: flock on a descriptor of the drive directory, kept open until the process
// ends. The lock belongs to the directory itself, not to a name, so a drive reached through a
// link is the drive it links to, and it is released by the kernel when the process ends, even
// by SIGKILL. No file is created for it.
#include "platform/drive_lock.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/drive_names.h"

namespace {

// The lock and the descriptor that holds it, -1 when it is not held.
DriveLock lockDrive(const char* logicalName, int& descriptor)
{
    descriptor = -1;
    char path[PATH_MAX];
    if (!mapDriveName(logicalName, path, sizeof path))
        return DriveLock::Unavailable;
    char* lastSlash = std::strrchr(path, '/');
    if (lastSlash == nullptr)
        return DriveLock::Unavailable;
    lastSlash[1] = '\0';  // the directory, with its trailing slash

    const int directory = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return DriveLock::Unavailable;  // the scratch file's open reports the missing drive
    if (flock(directory, LOCK_EX | LOCK_NB) == 0) {
        descriptor = directory;
        return DriveLock::Held;
    }
    const int error = errno;
    close(directory);
    // A file system that keeps no locks (some network mounts) still gets its run.
    return error == EWOULDBLOCK ? DriveLock::InUse : DriveLock::Unavailable;
}

}  // namespace

DriveLock lockDriveOf(const char* logicalName)
{
    int descriptor = -1;
    return lockDrive(logicalName, descriptor);  // the descriptor stays open: it is the lock
}

DriveLock whileDriveLocked(const char* logicalName, void (*work)(void* context), void* context)
{
    int descriptor = -1;
    const DriveLock lock = lockDrive(logicalName, descriptor);
    if (lock == DriveLock::Held) {
        work(context);
        close(descriptor);
    }
    return lock;
}
