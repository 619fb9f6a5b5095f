/*
 * Inputs are opened, read and closed with the system's error kept for the caller: openInput leaves
 * it in errno, while readWholeInput and streamOfBytes turn it into problem's text before they
 * return false or null.
 */
#include "results/report/open_input.h"

#include <cerrno>
#include <cstring>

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
    // Cleared in both cases, so closing the same input again does nothing.
    input.file = nullptr;
}

bool readWholeInput(const std::string& path, std::string& bytes, std::string& problem, std::size_t limit)
{
    OpenInput input = openInput(path);
    if (input.file == nullptr) {
        problem = std::strerror(errno);
        return false;
    }
    char buffer[65536];
    std::size_t got = 0;
    bool tooLarge = false;
    while (!tooLarge && (got = std::fread(buffer, 1, sizeof buffer, input.file)) > 0) {
        bytes.append(buffer, got);
        // Tested after the append, so bytes can pass limit by up to one buffer, 65536 bytes.
        tooLarge = bytes.size() > limit;
    }
    const bool failed = std::ferror(input.file) != 0;
    // Saved before closeInput, since fclose may change errno.
    const int error = errno;
    closeInput(input);
    if (failed)
        problem = std::strerror(error);
    else if (tooLarge)
        problem = "larger than " + std::to_string(limit) + " bytes";
    return !failed && !tooLarge;
}

std::FILE* streamOfBytes(const std::string& bytes, std::string& problem)
{
    std::FILE* file = temporaryStream();
    // The flush makes a write error still held in stdio's buffer show here.
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0) {
        problem = std::strerror(errno);
        if (file != nullptr)
            std::fclose(file);
        return nullptr;
    }
    std::rewind(file);
    return file;
}
