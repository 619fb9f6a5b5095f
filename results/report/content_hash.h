// A file's content as one short text: compare tells a history file that holds the same runs as
// BASE, NEW or another history file by it, whatever its name or inode (a copy).
#pragma once

#include <string>

// FNV-1a (64 bits) of the file's bytes, as 16 hex digits; empty where it cannot be read through.
std::string contentHashOf(const std::string& path);
