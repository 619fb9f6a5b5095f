// Windows program search: the programs are NAME.exe, PATH entries are separated by semicolons.
#include "platform/program_search.h"

#include <windows.h>

#include <cstdlib>

namespace {

// A missing path, a folder and unreadable attributes all give false.
bool isFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::string ownExecutableDirectory()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A length equal to the buffer size means the path was cut short, so it is dropped like a
    // failure.
    if (length == 0 || length == sizeof path)
        return "";
    const std::string executable(path, length);
    return executable.substr(0, executable.find_last_of("\\/"));
}

// The running program's own folder wins over PATH, whose first match is taken; an empty string
// means not found.
std::string findProgram(const std::string& name)
{
    const std::string file = name + ".exe";
    const std::string beside = ownExecutableDirectory();
    if (!beside.empty() && isFile(beside + "\\" + file))
        return beside + "\\" + file;
    const char* searchPath = std::getenv("PATH");
    if (searchPath == nullptr)
        return "";
    const std::string entries = searchPath;
    std::size_t start = 0;
    while (start < entries.size()) {
        std::size_t end = entries.find(';', start);
        if (end == std::string::npos)
            end = entries.size();
        // An empty entry is skipped, or it would name a file in the current drive's root:
        // "C:\a;;D:\b" tries 0 to 4, skips 5, then tries 6 to 10.
        if (end > start && isFile(entries.substr(start, end - start) + "\\" + file))
            return entries.substr(start, end - start) + "\\" + file;
        start = end + 1;
    }
    return "";
}
