// The order of steps is platform/replacement_file's: a new file beside the old, written, then
// put in its place.
#include "results/page/page_file.h"

#include <cerrno>
#include <cstring>

#include "platform/replacement_file.h"

std::string inputNamedBy(const std::string& output, const std::vector<std::string>& inputs)
{
    for (const std::string& input : inputs) {
        const bool same = input == "-" ? sameFileAsStandardInput(output) : input == output || sameExistingFile(input, output);
        if (same)
            return input;
    }
    return "";
}

bool writePageFile(const std::string& path, const std::string& page, std::string& problem)
{
    ReplacementFile file;
    if (!openReplacement(file, path) || !writeReplacement(file, page)) {
        problem = errno == 0 ? "the write failed" : std::strerror(errno);
        return false;
    }
    return true;
}
