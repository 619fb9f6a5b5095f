// POSIX replacement files: mkstemp in the same folder (a rename never crosses file systems),
// the mode a plain fopen would give a new file or the old file's own, and rename(2), which
// replaces the final name in one step.
#include "platform/replacement_file.h"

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

void removeTemporary(ReplacementFile& file)
{
    if (!file.temporaryPath.empty())
        unlink(file.temporaryPath.c_str());
    file.temporaryPath.clear();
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
        removeTemporary(file);
        errno = error;
        return false;
    }
    return true;
}

bool commitReplacement(ReplacementFile& file)
{
    bool written = file.stream != nullptr;
    int error = written ? 0 : EBADF;
    if (written && (std::fflush(file.stream) != 0 || std::ferror(file.stream) != 0)) {
        written = false;
        error = errno != 0 ? errno : EIO;
    }
    // A disk that fills while the data is still in the page cache reports it at fsync or close.
    if (written && !file.temporaryPath.empty() && fsync(fileno(file.stream)) != 0) {
        written = false;
        error = errno;
    }
    if (file.stream != nullptr && std::fclose(file.stream) != 0 && written) {
        written = false;
        error = errno;
    }
    file.stream = nullptr;
    if (written && !file.temporaryPath.empty()) {
        if (rename(file.temporaryPath.c_str(), file.finalPath.c_str()) == 0)
            file.temporaryPath.clear();
        else
            written = false, error = errno;
    }
    removeTemporary(file);
    errno = error;
    return written;
}

void abandonReplacement(ReplacementFile& file)
{
    if (file.stream != nullptr)
        std::fclose(file.stream);
    file.stream = nullptr;
    removeTemporary(file);
}

bool sameExistingFile(const std::string& first, const std::string& second)
{
    struct stat a {};
    struct stat b {};
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}
