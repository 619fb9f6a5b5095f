// An output file written in full beside its final name and moved into place only once complete:
// an existing file is replaced by whole new content or left as it was, and a failure leaves no
// partial file behind. A path that names something other than a regular file (a terminal, a
// FIFO, /dev/null, /dev/full) is written in place, since it holds nothing to lose and renaming
// over it would replace the device or pipe itself. A symbolic link is followed to the name it
// ends at, as an editor saves through one: the file it points at gets the new content and the
// link stays a link; a dangling link gets its target made. And a file of a name that must be new
// (a name the program chose, in a folder others can write) is made only if nothing has the name.
#pragma once

#include <cstdio>
#include <string>

struct ReplacementFile {
    std::string finalPath;
    std::string temporaryPath;  // empty when the final path is written in place
    std::FILE* stream = nullptr;
    bool createdNew = false;    // made by openNewFile: written in place, and removed on failure
};

// Opens the stream to write: a new temporary file in the final path's folder, or the final
// path itself where it is not a regular file. On failure, false with errno telling why, so a
// caller learns before any work that its output cannot be written.
bool openReplacement(ReplacementFile& file, const std::string& finalPath);
// Makes a new file of that name and opens it to write, never through anything that already has
// the name: a planted link (to /dev/null, to someone's file) or a FIFO fails with EEXIST instead
// of swallowing the content or hanging. On failure, false with errno.
bool openNewFile(ReplacementFile& file, const std::string& path);
// Flushes and closes the stream and, for a temporary file, moves it over the final path. On any
// failure, false with errno telling why; the temporary file (or the file openNewFile made) is
// removed and the final path is left as it was.
bool commitReplacement(ReplacementFile& file);
// Closes and removes the temporary file; the final path is left as it was.
void abandonReplacement(ReplacementFile& file);
// Writes the whole content to the opened file and commits it. On any failure, false with errno
// telling why (0 when the stream gave no reason), and the final path is left as it was.
bool writeReplacement(ReplacementFile& file, const std::string& content);

// True when both paths name one existing file, however they are spelt (links, "./", case).
bool sameExistingFile(const std::string& first, const std::string& second);
// Which file a path names, however it is spelt: its device (volume) and inode (file index); known
// is false where the file cannot be looked at. compare tells a history file that is BASE or NEW,
// or named twice, by it.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool known = false;
    bool regular = false;  // a plain file (not a FIFO, device or folder), which can be read again
};
FileIdentity fileIdentityOf(const std::string& path);
// True when path names the existing file standard input reads (plot - -o x.svg < x.svg).
bool sameFileAsStandardInput(const std::string& path);
