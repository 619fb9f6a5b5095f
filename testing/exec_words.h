// The last step of every child a test starts: replace the process with a program and its
// arguments, or end the child with status 127 and the reason on its standard error.
#pragma once

#include <string>
#include <vector>

// words[0] is the program, a path or a name searched on PATH.
[[noreturn]] void execWords(std::vector<std::string> words);
