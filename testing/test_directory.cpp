// Temporary directories under TMPDIR (or /tmp) made with mkdtemp.
#include "testing/test_directory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

TestDirectory::TestDirectory()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the directory would be made directly under the
    // root.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/bench-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    path = pattern;
}

TestDirectory::~TestDirectory()
{
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(path, ignored);
}

std::string readWholeFile(const std::string& path)
{
    // A file that cannot be opened reads as "", the same as an empty one.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeWholeFile(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

std::string readAndCloseStream(std::FILE* stream)
{
    std::string text;
    std::rewind(stream);
    // c is an int so that byte 0xFF stays distinct from EOF.
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream))
        text += static_cast<char>(c);
    std::fclose(stream);
    return text;
}
