// Where the system's own tools are, for tests that start daemons and mount drives: PATH first,
// then the sbin folders, which the PATH of a CI job or of a user who is not root often lacks.
#pragma once

#include <string>

// The full path of the tool, or "" when it is installed nowhere there.
std::string findSystemTool(const std::string& name);
