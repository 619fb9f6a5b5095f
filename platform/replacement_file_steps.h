// The system steps a replacement file takes, one implementation per operating system; the
// order they are taken in, and what a failure undoes, is shared (replacement_file.cpp).
#pragma once

#include <cstdio>
#include <string>

// Makes what the stream wrote durable; false with errno. A disk that fills while the data is
// still in the page cache reports it here or at close.
bool syncStreamToDisk(std::FILE* stream);
// Puts from in the place of to in one step; false with errno.
bool moveFileOver(const std::string& from, const std::string& to);
void removeFileQuietly(const std::string& path);

struct ReplacementFile;
// An open that made its temporary file but cannot finish: the file is removed and forgotten,
// errno kept as the failure left it. Always false, for the open to return.
bool abandonOpening(ReplacementFile& file);
