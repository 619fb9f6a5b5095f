// The system's tools by name: each folder of PATH, then /usr/sbin, /sbin and /usr/local/sbin.
#include "testing/system_tools.h"

#include <cstdlib>
#include <sstream>
#include <unistd.h>

std::string findSystemTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin:/usr/local/sbin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (folder.empty())
            continue;
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}
