// POSIX replacement files: mkstemp in the same folder (a rename never crosses file systems),
// the mode a plain fopen would give a new file or the old file's own, and rename(2), which
// replaces the final name in one step.
#include "platform/replacement_file.h"
#include "platform/replacement_file_steps.h"

#include <cerrno>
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
    struct stat existing {};
    const bool exists = stat(finalPath.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        file.stream = std::fopen(finalPath.c_str(), "wb");
        return file.stream != nullptr;
    }
    std::string pattern = folderOf(finalPath) + "/.benchlog-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0)
        return false;
    file.temporaryPath = name.data();
    if (fchmod(descriptor, exists ? (existing.st_mode & 07777) : newFileMode()) != 0 ||
        (file.stream = fdopen(descriptor, "wb")) == nullptr) {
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

bool sameFileAsStandardInput(const std::string& path)
{
    struct stat input {};
    struct stat named {};
    return fstat(STDIN_FILENO, &input) == 0 && stat(path.c_str(), &named) == 0 && input.st_dev == named.st_dev &&
           input.st_ino == named.st_ino;
}
