// Windows drive lock: a named mutex that carries the drive directory's identity (its volume's
// serial number and its file index), held until the process ends. Another name for the same
// directory gives the same identity, and the system removes the mutex with its last handle, so
// it vanishes with the process however it ends. It covers the whole run, including the moments
// between record sizes, when no scratch file exists whose sharing could refuse a second run.
#include "platform/drive_lock.h"

#include <cstdio>
#include <cstring>
#include <windows.h>

#include "platform/drive_names.h"

namespace {

HANDLE createDriveMutex(const char* prefix, const BY_HANDLE_FILE_INFORMATION& identity, bool& existed)
{
    char name[128];
    std::snprintf(name, sizeof name, "%sORVANE-DRIVE-%08lX-%08lX%08lX", prefix,
                  static_cast<unsigned long>(identity.dwVolumeSerialNumber),
                  static_cast<unsigned long>(identity.nFileIndexHigh), static_cast<unsigned long>(identity.nFileIndexLow));
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    existed = mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
    return mutex;
}

}  // namespace

namespace {

// The lock and the mutex handle that holds it, null when it is not held.
DriveLock lockDrive(const char* logicalName, HANDLE& held)
{
    held = nullptr;
    char path[MAX_PATH];
    if (!mapDriveName(logicalName, path, sizeof path))
        return DriveLock::Unavailable;
    char* lastSeparator = std::strrchr(path, '\\');
    if (lastSeparator == nullptr)
        return DriveLock::Unavailable;
    lastSeparator[1] = '\0';  // "d:\" opens the root directory itself

    // Opening a directory needs backup semantics; no access is asked, so nothing is shared away.
    const HANDLE directory = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (directory == INVALID_HANDLE_VALUE)
        return DriveLock::Unavailable;
    BY_HANDLE_FILE_INFORMATION identity{};
    const BOOL identified = GetFileInformationByHandle(directory, &identity);
    CloseHandle(directory);
    if (!identified)
        return DriveLock::Unavailable;

    // Global names reach runs of other sessions on the same drive; where they are not allowed,
    // the session's own names still keep two runs of one user apart.
    bool existed = false;
    HANDLE mutex = createDriveMutex("Global\\", identity, existed);
    if (mutex == nullptr)
        mutex = createDriveMutex("Local\\", identity, existed);
    if (mutex == nullptr)
        return DriveLock::Unavailable;
    if (existed) {
        CloseHandle(mutex);
        return DriveLock::InUse;
    }
    held = mutex;
    return DriveLock::Held;
}

}  // namespace

DriveLock lockDriveOf(const char* logicalName)
{
    HANDLE held = nullptr;
    return lockDrive(logicalName, held);  // the handle stays open: it is the lock
}

DriveLock whileDriveLocked(const char* logicalName, void (*work)(void* context), void* context)
{
    HANDLE held = nullptr;
    const DriveLock lock = lockDrive(logicalName, held);
    if (lock == DriveLock::Held) {
        work(context);
        CloseHandle(held);
    }
    return lock;
}
