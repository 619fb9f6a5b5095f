// The one way benchlog tells a person something: a message is the command's prefix
// ("benchlog run: "), the text made printable (printable_text.h) and a line end, written to
// where the sink writes. The reading commands write to standard error as it is; run hands its
// RunSystem a sink whose writes survive a closed pipe, and its tests a sink that records.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

struct MessageSink {
    std::string prefix;  // who speaks, "benchlog plot: "; "" where the message names its file first
    // Writes finished text as it is; false, with errno, when the stream failed. A progress bar,
    // which must move the cursor, is written through it directly.
    std::function<bool(const std::string& text)> write;
};

// Writes to the stream with fwrite, unbuffered as standard error is.
std::function<bool(const std::string& text)> streamWriter(std::FILE* stream);

// "benchlog COMMAND: " before each message ("benchlog: " for none), written by write (standard
// error unless told).
MessageSink commandMessages(std::string_view command,
                            std::function<bool(const std::string& text)> write = streamWriter(stderr));

// The line the sink writes for message: prefix, printable text, line end.
std::string messageLine(const MessageSink& sink, std::string_view message);

// Writes that line; false when the stream failed.
bool say(const MessageSink& sink, std::string_view message);

// The sink's front for code that holds a stream and a message naming who speaks
// ("FILE:LINE: what is wrong"): no prefix added.
void printDiagnostic(std::FILE* stream, std::string_view message);
