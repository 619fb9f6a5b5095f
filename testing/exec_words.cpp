// Builds the argument vector of a program started by a test and executes it.
#include "testing/exec_words.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

void execWords(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
}
