// Where benchlog finds the programs it runs: beside its own executable first, so that a build
// tree or an installed suite runs its own programs, then on PATH.
#pragma once

#include <string>

// The full path of the program named (without ".exe" on Windows), or "" when found nowhere.
std::string findProgram(const std::string& name);

// The directory that holds the running executable, "" when the system does not say.
std::string ownExecutableDirectory();
