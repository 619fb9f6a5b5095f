/*
 * A message becomes one line, the sink's prefix and the escaped text, and goes through the sink's
 * write function, whose result say returns; printDiagnostic does the same for a bare stream but
 * drops that result.
 */
#include "results/report/message_sink.h"

#include "results/report/printable_text.h"

std::function<bool(const std::string& text)> streamWriter(std::FILE* stream)
{
    return [stream](const std::string& text) { return std::fwrite(text.data(), 1, text.size(), stream) == text.size(); };
}

MessageSink commandMessages(std::string_view command, std::function<bool(const std::string& text)> write)
{
    return MessageSink{command.empty() ? std::string("benchlog: ") : "benchlog " + std::string(command) + ": ",
                       std::move(write)};
}

std::string messageLine(const MessageSink& sink, std::string_view message)
{
    // Only the message is escaped, so a line end inside it shows as \x0a and it stays one line.
    return sink.prefix + printableText(message) + "\n";
}

bool say(const MessageSink& sink, std::string_view message)
{
    return sink.write(messageLine(sink, message));
}

void printDiagnostic(std::FILE* stream, std::string_view message)
{
    say(MessageSink{"", streamWriter(stream)}, message);
}
