// A megabyte at a time: few enough system calls that writing never dominates reading.
#include "results/formats/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/binary_streams.h"
#include "results/report/message_sink.h"

namespace {

constexpr std::size_t writeSize = 1024 * 1024;

// After the first failure nothing more is written, yet the buffer is still emptied. A caller that
// goes on appending therefore doesn't pile up memory, and error keeps the errno of the first
// failure.
void writePending(OutputWriter& writer)
{
    if (!writer.failed && !writer.pending.empty() &&
        std::fwrite(writer.pending.data(), 1, writer.pending.size(), stdout) != writer.pending.size()) {
        writer.failed = true;
        writer.error = errno;
    }
    writer.pending.clear();
}

}  // namespace

void startOutput(OutputWriter& writer)
{
    makeStandardOutputBinary();
    // The 64 KiB beyond writeSize leaves room for the append that crosses the threshold, so the
    // buffer seldom has to grow.
    writer.pending.reserve(writeSize + 64 * 1024);
}

void writeWhenFull(OutputWriter& writer)
{
    if (writer.pending.size() >= writeSize)
        writePending(writer);
}

void discardPending(OutputWriter& writer)
{
    writer.pending.clear();
    std::fflush(stdout);
}

bool finishOutput(OutputWriter& writer)
{
    writePending(writer);
    // stdio may still hold bytes that fwrite accepted, so a full disk can show only here.
    if (std::fflush(stdout) != 0 && !writer.failed) {
        writer.failed = true;
        writer.error = errno;
    }
    if (writer.failed)
        say(commandMessages(""),
            std::string("cannot write the output: ") + (writer.error != 0 ? std::strerror(writer.error) : "write error"));
    return !writer.failed;
}
