// POSIX scratch file: one system call per record (write/read after one lseek for the sequential
// passes, pwrite/pread for the random ones). Nothing here ever asks for data to reach the device.
// The live file's path and descriptor are kept for the interrupt handler; they change once per
// step, never per transfer, and with the interrupts held back, so the handler sees either the
// file or none.
#include "platform/scratch_file.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/drive_names.h"
#include "platform/posix_interrupts.h"

namespace {

char livePath[PATH_MAX];
volatile sig_atomic_t liveDescriptor = -1;  // while the live file is open
volatile sig_atomic_t liveFileExists = 0;   // from its creation until it is deleted or kept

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
    // The drive lock is held by now, so the truncation can only meet a file of an earlier run
    // that ended without deleting it. Only a plain file of one name is ours to cut and delete:
    // a FIFO at the name would take the first records and then hold the writes for ever, and a
    // file with another name elsewhere would lose its content there. So the open neither
    // truncates nor waits, and the cut comes once the file is known to be such a one.
    const InterruptsHeld held;
    const int descriptor = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    struct stat status {};
    const int flags = fcntl(descriptor, F_GETFL);
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 || flags < 0 ||
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0 || ftruncate(descriptor, 0) != 0) {
        close(descriptor);
        return false;
    }
    std::memcpy(livePath, path, sizeof livePath);
    liveDescriptor = descriptor;
    liveFileExists = 1;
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
    liveDescriptor = -1;  // first, so the handler never closes a number that is free again
    close(descriptorOf(file));
    file.handle = -1;
}

void deleteScratchFile(const char* logicalName)
{
    char path[PATH_MAX];
    const InterruptsHeld held;
    if (mapDriveName(logicalName, path, sizeof path))
        unlink(path);
    liveFileExists = 0;
}

bool scratchFileInUse()
{
    return false;
}

void keepScratchFile()
{
    liveFileExists = 0;
    liveDescriptor = -1;
}

void discardLiveScratchFile()
{
    const int descriptor = liveDescriptor;
    if (descriptor >= 0)
        close(descriptor);
    if (liveFileExists != 0)
        unlink(livePath);
}
