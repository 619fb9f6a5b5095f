// Windows replacement files: a uniquely named file in the same folder, and MoveFileEx with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, which replaces the final name whole. A
// symbolic link is followed to the file it names through GetFinalPathNameByHandle; a dangling one
// cannot be followed there and is replaced itself. New files are made with CREATE_NEW and
// FILE_FLAG_OPEN_REPARSE_POINT, so nothing that has the name is opened through it.
#include "platform/replacement_file.h"
#include "platform/replacement_file_steps.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// Keeps the trailing separator, so "C:\a.txt" gives "C:\"; a bare "C:" would mean the current
// folder of that drive instead.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    return path.substr(0, slash + 1);
}

// The file a symbolic link (or junction) ends at; the path itself for anything else, or a link
// that names nothing.
std::string followedLinks(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // Only reparse points go on to be opened; a missing path or an ordinary file comes back
    // exactly as it was given.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return path;
    // Without FILE_FLAG_OPEN_REPARSE_POINT the system follows the link while opening. Access 0
    // asks for metadata only, and FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened.
    const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return path;
    char name[MAX_PATH];
    const DWORD length = GetFinalPathNameByHandleA(handle, name, sizeof name, FILE_NAME_NORMALIZED);
    CloseHandle(handle);
    // On success the length leaves out the terminator; when the buffer is too small it is the size
    // needed, so a value of sizeof name or more means that name holds no result.
    if (length == 0 || length >= sizeof name)
        return path;
    // In "\\?\C:\a" the character at index 5 is the colon, so four characters go;
    // "\\?\UNC\server\share" has 'N' there and keeps its prefix.
    std::string followed(name, length);
    // \\?\C:\... as a plain C:\..., which every call here takes.
    if (followed.rfind("\\\\?\\", 0) == 0 && followed.size() > 6 && followed[5] == ':')
        followed.erase(0, 4);
    return followed;
}

}  // namespace

// Gives a stream on a temporary file beside the resolved target, which stays untouched until
// moveFileOver. On failure it returns false, with errno set here for a folder or a failed
// temporary name.
bool openReplacement(ReplacementFile& file, const std::string& finalPath)
{
    file = ReplacementFile{};
    file.finalPath = followedLinks(finalPath);
    const DWORD attributes = GetFileAttributesA(file.finalPath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        errno = EISDIR;
        return false;
    }
    // Device names (NUL, CON) are written in place.
    if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() != ERROR_FILE_NOT_FOUND &&
        GetLastError() != ERROR_PATH_NOT_FOUND) {
        // temporaryPath stays unset on this branch, since the stream writes straight to finalPath
        // and there is nothing to move.
        file.stream = std::fopen(file.finalPath.c_str(), "wb");
        return file.stream != nullptr;
    }
    char name[MAX_PATH];
    // The number 0 makes the call pick an unused name and create the empty file, which reserves
    // it; fopen then reopens that file.
    if (GetTempFileNameA(folderOf(file.finalPath).c_str(), "bl", 0, name) == 0) {
        errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
        return false;
    }
    // Recorded before fopen, because the file is already on disk if that fails.
    file.temporaryPath = name;
    file.stream = std::fopen(name, "wb");
    if (file.stream == nullptr)
        return abandonOpening(file);
    return true;
}

// Writes directly under the final name and follows no link: CREATE_NEW fails with EEXIST if the
// name is taken.
bool openNewFile(ReplacementFile& file, const std::string& path)
{
    file = ReplacementFile{};
    file.finalPath = path;
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST
                : error == ERROR_ACCESS_DENIED                               ? EACCES
                                                                             : ENOENT;
        return false;
    }
    // Set as soon as the file exists, so that both failure paths below hand abandonOpening a
    // record that says so.
    file.createdNew = true;
    // Ownership moves in steps: on success the descriptor owns the handle, and after _fdopen the
    // stream owns the descriptor. Each failure therefore closes just the current owner.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        errno = EIO;
        return abandonOpening(file);
    }
    if ((file.stream = _fdopen(descriptor, "wb")) == nullptr) {
        _close(descriptor);
        errno = EIO;
        return abandonOpening(file);
    }
    return true;
}

// _commit covers only what the runtime has already passed to the system, so the stream must be
// flushed first.
bool syncStreamToDisk(std::FILE* stream)
{
    return _commit(_fileno(stream)) == 0;
}

bool moveFileOver(const std::string& from, const std::string& to)
{
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, which is why the temporary
    // file is made in the target's folder.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
}

void removeFileQuietly(const std::string& path)
{
    // The result is ignored, and DeleteFileA reports through GetLastError, so an errno set earlier
    // survives the cleanup.
    DeleteFileA(path.c_str());
}

namespace {

// Follows links and opens folders too; info is meaningful only when this returns true.
bool identify(const std::string& path, BY_HANDLE_FILE_INFORMATION& info)
{
    const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return known;
}

bool sameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    // A file index is unique only within its volume, so the serial number must match as well. Two
    // hard links to one file compare equal.
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

// False also when either path cannot be opened, so it does not prove that the files differ.
bool sameExistingFile(const std::string& first, const std::string& second)
{
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    return identify(first, a) && identify(second, b) && sameIdentity(a, b);
}

FileIdentity fileIdentityOf(const std::string& path)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!identify(path, info))
        return {};
    // The cast comes before the shift because shifting a 32-bit value by 32 is undefined; high 1
    // and low 5 give 4294967301.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true,
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0};
}

bool sameFileAsStandardInput(const std::string& path)
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    // Consoles and pipes are ruled out by FILE_TYPE_DISK before any identity is read. The input
    // handle belongs to the process and is not closed here.
    return input != nullptr && input != INVALID_HANDLE_VALUE && GetFileType(input) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(input, &a) != 0 && identify(path, b) && sameIdentity(a, b);
}
