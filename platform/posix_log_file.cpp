// POSIX log file: open(2) with the flags fopen's "a" uses, and the guards of the scratch file on
// top; the descriptor then becomes a C stream, as the report writes through fprintf. A second
// descriptor outlives the stream's close, so a close that reports a lost write can still be undone.
#include "platform/log_file.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/drive_names.h"
#include "platform/log_file_steps.h"

namespace {

// Above the standard descriptors, which start-up has already filled.
constexpr int lowestUndoDescriptor = 3;

void closeBoth(int descriptor, int undo)
{
    close(descriptor);
    if (undo >= 0)
        close(undo);
}

}  // namespace

bool openLogFile(const char* logicalName, LogFile& log)
{
    char path[PATH_MAX];
    if (!mapDriveName(logicalName, path, sizeof path))
        return false;
    // O_NOFOLLOW: a link planted at the name in a shared drive folder is refused instead of
    // aiming the append (or the creation) at its target. O_NONBLOCK: a FIFO at the name fails at
    // once when nobody reads it, instead of holding the open until someone does; with a reader it
    // opens, and the check below refuses it. 0666 less the umask is what fopen gives a new file.
    const int descriptor =
        open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    struct stat status {};
    const int flags = fcntl(descriptor, F_GETFL);
    // One link only, as for the scratch file: a hard link planted at the name would carry the
    // append into the file it shares its content with, wherever that one lies.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 || flags < 0 ||
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(descriptor);
        return false;
    }
    const int undo = fcntl(descriptor, F_DUPFD_CLOEXEC, lowestUndoDescriptor);
    std::FILE* stream = undo < 0 ? nullptr : fdopen(descriptor, "a");
    if (stream == nullptr) {
        closeBoth(descriptor, undo);
        return false;
    }
    log.stream = stream;
    log.lengthAtOpen = status.st_size;
    log.undo = undo;
    return true;
}

void cutLogBack(const LogFile& log)
{
    static_cast<void>(ftruncate(static_cast<int>(log.undo), static_cast<off_t>(log.lengthAtOpen)));
}

void closeUndo(const LogFile& log)
{
    close(static_cast<int>(log.undo));
}
