// POSIX program search: /proc/self/exe names the executable on Linux; PATH entries are tried in
// order, an empty entry meaning the current directory as the shell has it.
#include "platform/program_search.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace {

bool isRunnable(const std::string& path)
{
    return access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string ownExecutableDirectory()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    const std::string executable(path, static_cast<std::size_t>(length));
    return executable.substr(0, executable.rfind('/'));
}

std::string findProgram(const std::string& name)
{
    const std::string beside = ownExecutableDirectory();
    if (!beside.empty() && isRunnable(beside + "/" + name))
        return beside + "/" + name;
    const char* searchPath = std::getenv("PATH");
    if (searchPath == nullptr)
        return "";
    const std::string entries = searchPath;
    std::size_t start = 0;
    while (start <= entries.size()) {
        std::size_t end = entries.find(':', start);
        if (end == std::string::npos)
            end = entries.size();
        const std::string directory = end == start ? "." : entries.substr(start, end - start);
        if (isRunnable(directory + "/" + name))
            return directory + "/" + name;
        start = end + 1;
    }
    return "";
}
