// Writing, committing and abandoning a replacement file: the same order of steps on every system.
#include "platform/replacement_file.h"

#include <cerrno>

#include "platform/replacement_file_steps.h"

namespace {

void removeTemporary(ReplacementFile& file)
{
    if (!file.temporaryPath.empty())
        removeFileQuietly(file.temporaryPath);
    file.temporaryPath.clear();
    // A new file made for this content and not completed: nobody else's, and of no use.
    if (file.createdNew)
        removeFileQuietly(file.finalPath);
    file.createdNew = false;
}

}  // namespace

bool abandonOpening(ReplacementFile& file)
{
    const int error = errno;
    removeTemporary(file);
    errno = error;
    return false;
}

bool commitReplacement(ReplacementFile& file)
{
    bool written = file.stream != nullptr;
    int error = written ? 0 : EBADF;
    if (written && (std::fflush(file.stream) != 0 || std::ferror(file.stream) != 0)) {
        written = false;
        error = errno != 0 ? errno : EIO;
    }
    if (written && (!file.temporaryPath.empty() || file.createdNew) && !syncStreamToDisk(file.stream)) {
        written = false;
        error = errno;
    }
    if (file.stream != nullptr && std::fclose(file.stream) != 0 && written) {
        written = false;
        error = errno;
    }
    file.stream = nullptr;
    if (written && !file.temporaryPath.empty()) {
        if (moveFileOver(file.temporaryPath, file.finalPath)) {
            file.temporaryPath.clear();
        } else {
            written = false;
            error = errno;
        }
    }
    if (written)
        file.createdNew = false;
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

bool writeReplacement(ReplacementFile& file, const std::string& content)
{
    // A stream that fails without a reason must not be blamed on an earlier call's.
    errno = 0;
    if (std::fwrite(content.data(), 1, content.size(), file.stream) != content.size()) {
        const int error = errno;
        abandonReplacement(file);
        errno = error;
        return false;
    }
    return commitReplacement(file);
}
