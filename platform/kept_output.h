// What benchlog keeps of a stream a child wrote: all of it up to twice keptOutputBytes, else the
// first and the last keptOutputBytes and the count of the bytes between them. A report is a few
// kilobytes; a child that pours out 200 MB of messages must cost neither 200 MB of memory nor a
// results file too large to read back. Read in chunks, so memory stays flat however much came.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

inline constexpr std::size_t keptOutputBytes = 64 * 1024;

struct KeptOutput {
    std::string text;       // the head, then the tail; the cut, if any, is at keptOutputBytes
    long long bytesCut = 0;  // left out between the head and the tail
};

// read fills a buffer and returns how many bytes it got, 0 at the end (or on an error).
KeptOutput keepHeadAndTail(const std::function<std::size_t(char* buffer, std::size_t size)>& read);
