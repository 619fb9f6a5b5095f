// POSIX scratch file: one system call per record (write/read after one lseek for the sequential
// passes, pwrite/pread for the random ones). Nothing here ever asks for data to reach the device.
#include "platform/scratch_file.h"

#include <climits>
#include <fcntl.h>
#include <unistd.h>

#include "platform/drive_names.h"

namespace {

int descriptorOf(ScratchFile file)
{
    return static_cast<int>(file.handle);
}

}  // namespace

bool openScratchFile(const char* logicalName, ScratchFile& file)
{
    char path[PATH_MAX];
    if (!mapDriveName(logicalName, path, sizeof path))
        return false;
    const int descriptor = open(path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    file.handle = descriptor;
    return true;
}

long seekScratchFileToStart(ScratchFile file)
{
    return lseek(descriptorOf(file), 0, SEEK_SET) == 0 ? 0 : -1;
}

long writeScratchRecord(ScratchFile file, const void* record, std::size_t size)
{
    return write(descriptorOf(file), record, size);
}

long readScratchRecord(ScratchFile file, void* record, std::size_t size)
{
    return read(descriptorOf(file), record, size);
}

long writeScratchRecordAt(ScratchFile file, const void* record, std::size_t size, std::int64_t offset)
{
    return pwrite(descriptorOf(file), record, size, static_cast<off_t>(offset));
}

long readScratchRecordAt(ScratchFile file, void* record, std::size_t size, std::int64_t offset)
{
    return pread(descriptorOf(file), record, size, static_cast<off_t>(offset));
}

void closeScratchFile(ScratchFile& file)
{
    close(descriptorOf(file));
    file.handle = -1;
}

void deleteScratchFile(const char* logicalName)
{
    char path[PATH_MAX];
    if (mapDriveName(logicalName, path, sizeof path))
        unlink(path);
}
