// Writing a page: the output is refused where it names an input (it would replace what was read,
// however its name is spelt, standard input's file included), and written through the project's
// safe replacement, so an existing file is replaced only by a complete new page.
#pragma once

#include <string>
#include <vector>

// The input the output would replace, or "" where it replaces none ("-" is standard input).
std::string inputNamedBy(const std::string& output, const std::vector<std::string>& inputs);

// False with problem (the system's reason) where the page could not be written whole.
bool writePageFile(const std::string& path, const std::string& page, std::string& problem);
