// POSIX replacement files: mkstemp in the same folder (a rename never crosses file systems),
// the mode a plain fopen would give a new file or the old file's own, and rename(2), which
// replaces the final name in one step. New files are open(2)ed with O_CREAT | O_EXCL |
// O_NOFOLLOW. Every descriptor is closed on exec: a child started while one is open must not
// hold the results file.
#include "platform/replacement_file.h"
#include "platform/replacement_file_steps.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name a chain of symbolic links ends at, whether or not something has that name; false with
// ELOOP for a chain that never ends.
bool followLinks(const std::string& path, std::string& end)
{
    end = path;
    for (int step = 0; step < 40; ++step) {
        struct stat link {};
        if (lstat(end.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return true;
        char target[PATH_MAX];
        const ssize_t length = readlink(end.c_str(), target, sizeof target);
        if (length < 0 || length == static_cast<ssize_t>(sizeof target))
            return true;  // unreadable: the open names the failure
        const std::string named(target, static_cast<std::size_t>(length));
        end = named.front() == '/' ? named : folderOf(end) + "/" + named;
    }
    errno = ELOOP;
    return false;
}

mode_t newFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool openReplacement(ReplacementFile& file, const std::string& finalPath)
{
    file = ReplacementFile{};
    file.finalPath = finalPath;
    if (!followLinks(finalPath, file.finalPath))
        return false;
    struct stat existing {};
    const bool exists = stat(file.finalPath.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        file.stream = std::fopen(file.finalPath.c_str(), "wb");
        if (file.stream != nullptr)
            fcntl(fileno(file.stream), F_SETFD, FD_CLOEXEC);
        return file.stream != nullptr;
    }
    std::string pattern = folderOf(file.finalPath) + "/.benchlog-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0)
        return false;
    file.temporaryPath = name.data();
    if (fcntl(descriptor, F_SETFD, FD_CLOEXEC) != 0 || fchmod(descriptor, exists ? (existing.st_mode & 07777) : newFileMode()) != 0 ||
        (file.stream = fdopen(descriptor, "wb")) == nullptr) {
        const int error = errno;
        close(descriptor);
        errno = error;
        return abandonOpening(file);
    }
    return true;
}

bool openNewFile(ReplacementFile& file, const std::string& path)
{
    file = ReplacementFile{};
    file.finalPath = path;
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    file.createdNew = true;
    if ((file.stream = fdopen(descriptor, "wb")) == nullptr) {
        const int error = errno;
        close(descriptor);
        errno = error;
        return abandonOpening(file);
    }
    return true;
}

bool syncStreamToDisk(std::FILE* stream)
{
    return fsync(fileno(stream)) == 0;
}

bool moveFileOver(const std::string& from, const std::string& to)
{
    return rename(from.c_str(), to.c_str()) == 0;
}

void removeFileQuietly(const std::string& path)
{
    unlink(path.c_str());
}

bool sameExistingFile(const std::string& first, const std::string& second)
{
    struct stat a {};
    struct stat b {};
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

FileIdentity fileIdentityOf(const std::string& path)
{
    struct stat named {};
    if (stat(path.c_str(), &named) != 0)
        return {};
    return FileIdentity{static_cast<unsigned long long>(named.st_dev), static_cast<unsigned long long>(named.st_ino), true,
                        S_ISREG(named.st_mode)};
}

bool sameFileAsStandardInput(const std::string& path)
{
    struct stat input {};
    struct stat named {};
    return fstat(STDIN_FILENO, &input) == 0 && stat(path.c_str(), &named) == 0 && input.st_dev == named.st_dev &&
           input.st_ino == named.st_ino;
}
