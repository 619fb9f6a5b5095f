// Windows replacement files: a uniquely named file in the same folder, and MoveFileEx with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, which replaces the final name whole.
#include "platform/replacement_file.h"

#include <cerrno>
#include <cstring>
#include <io.h>
#include <windows.h>

namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    return path.substr(0, slash + 1);
}

void removeTemporary(ReplacementFile& file)
{
    if (!file.temporaryPath.empty())
        DeleteFileA(file.temporaryPath.c_str());
    file.temporaryPath.clear();
}

}  // namespace

bool openReplacement(ReplacementFile& file, const std::string& finalPath)
{
    file = ReplacementFile{};
    file.finalPath = finalPath;
    const DWORD attributes = GetFileAttributesA(finalPath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        errno = EISDIR;
        return false;
    }
    // Device names (NUL, CON) are written in place.
    if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() != ERROR_FILE_NOT_FOUND &&
        GetLastError() != ERROR_PATH_NOT_FOUND) {
        file.stream = std::fopen(finalPath.c_str(), "wb");
        return file.stream != nullptr;
    }
    char name[MAX_PATH];
    if (GetTempFileNameA(folderOf(finalPath).c_str(), "bl", 0, name) == 0) {
        errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
        return false;
    }
    file.temporaryPath = name;
    file.stream = std::fopen(name, "wb");
    if (file.stream == nullptr) {
        const int error = errno;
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
    if (written && (std::fflush(file.stream) != 0 || std::ferror(file.stream) != 0 ||
                    (!file.temporaryPath.empty() && _commit(_fileno(file.stream)) != 0))) {
        written = false;
        error = errno != 0 ? errno : EIO;
    }
    if (file.stream != nullptr && std::fclose(file.stream) != 0 && written) {
        written = false;
        error = errno;
    }
    file.stream = nullptr;
    if (written && !file.temporaryPath.empty()) {
        if (MoveFileExA(file.temporaryPath.c_str(), file.finalPath.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            file.temporaryPath.clear();
        else
            written = false, error = EACCES;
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
    auto identify = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        const bool known = GetFileInformationByHandle(handle, &info) != 0;
        CloseHandle(handle);
        return known;
    };
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    return identify(first, a) && identify(second, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}
