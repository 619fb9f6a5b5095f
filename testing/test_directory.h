// A fresh temporary directory per test, removed with everything in it when the test ends.
#pragma once

#include <cstdio>
#include <string>

struct TestDirectory {
    TestDirectory();
    ~TestDirectory();
    TestDirectory(const TestDirectory&) = delete;
    TestDirectory& operator=(const TestDirectory&) = delete;

    std::string path;
};

std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& contents);

// Everything written to a temporary stream, read back from its start; the stream is closed.
std::string readAndCloseStream(std::FILE* stream);
