#include "results/report/open_input.h"

#include "platform/binary_streams.h"

OpenInput openInput(const std::string& path)
{
    if (path == "-") {
        makeStandardInputBinary();
        return {stdin, true};
    }
    return {std::fopen(path.c_str(), "rb"), false};
}

void closeInput(OpenInput& input)
{
    if (input.file != nullptr && !input.isStandardInput)
        std::fclose(input.file);
    input.file = nullptr;
}
