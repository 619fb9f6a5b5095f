// compare's history from the store of sessions: the newest 50 sessions of BASE's machine class, the same
// builds as BASE and NEW, each turned into the per-session record a history file gives, BASE and
// NEW themselves left out (by content: a copy of either is either).
#pragma once

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "results/analysis/comparison.h"

// Whether a --history argument names a store rather than a file of runs: a postgresql:// URL,
// or a file that begins as every SQLite database does.
inline bool namesSessionStore(const std::string& argument)
{
    if (argument.rfind("postgresql://", 0) == 0 || argument.rfind("postgres://", 0) == 0)
        return true;
    // Only a regular file is looked into: the first bytes of a FIFO or standard input, once read,
    // would be gone for the reader of runs.
    std::error_code error;
    if (argument == "-" || !std::filesystem::is_regular_file(argument, error))
        return false;
    std::FILE* file = std::fopen(argument.c_str(), "rb");
    if (file == nullptr)
        return false;
    char start[16] = {};
    const bool sqlite = std::fread(start, 1, sizeof start, file) == sizeof start &&
                        std::memcmp(start, "SQLite format 3", sizeof start) == 0;
    std::fclose(file);
    return sqlite;
}

// False, with problem, where the store cannot be read, or BASE is no results file of benchlog run
// (whose machine class picks the series). sessions is how many were taken.
bool historyFromStore(const std::string& location, const std::string& basePath, const std::string& newPath,
                      const CompareSide& base, const CompareSide& fresh, std::vector<HistorySession>& history,
                      std::size_t& sessions, std::string& problem);
