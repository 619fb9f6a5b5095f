// strace's line format: "[pid] name(argument, argument, ...) = result [errno text]". Arguments are
// split at the commas between them only, never at one inside a quoted string, a structure or an
// array, so a traced buffer that holds ", " stays one argument.
#include "testing/strace_trace.h"

#include <sstream>

namespace {

// Walks the text once, tracking bracket depth and whether it is inside quotes, and cuts at ", "
// when depth is 0. For example 3, "a, b", {x=1, y=2} gives three arguments: 3, "a, b" and {x=1,
// y=2}. Quotes and escapes are kept as printed, which is the form decodeTracedString expects.
std::vector<std::string> splitArguments(const std::string& text)
{
    std::vector<std::string> arguments;
    // A call without arguments gives an empty list; without this return the final push_back would
    // make it one empty argument.
    if (text.empty())
        return arguments;
    std::string current;
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            current += c;
            // The character after a backslash is taken along unseen, so an escaped quote does not
            // end the string.
            if (c == '\\' && i + 1 < text.size())
                current += text[++i];
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[' || c == '(')
            ++depth;
        else if (c == '}' || c == ']' || c == ')')
            --depth;
        if (c == ',' && depth == 0 && i + 1 < text.size() && text[i + 1] == ' ') {
            arguments.push_back(current);
            current.clear();
            // Steps over the blank after the comma, so the next argument starts at its first
            // character.
            ++i;
            continue;
        }
        current += c;
    }
    arguments.push_back(current);
    return arguments;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// "[pid ]name(arguments) = result[ more]"; leaves `call` without a name when the line is none.
void parseCall(const std::string& line, TracedCall& call)
{
    std::size_t at = 0;
    // A leading number counts as a process id only when a blank follows: in "1234 read(3" digits
    // is 4 and the name starts at 5.
    const std::size_t digits = line.find_first_not_of("0123456789");
    if (digits != std::string::npos && digits > 0 && line[digits] == ' ')
        at = line.find_first_not_of(' ', digits);
    const std::size_t open = line.find('(', at);
    if (at == std::string::npos || open == std::string::npos || open == at)
        return;
    // Lines such as "<... read resumed>" fail here on their first character, so they stay without
    // a name.
    for (std::size_t i = at; i < open; ++i)
        if (!isNameCharacter(line[i]))
            return;
    // The result follows the last ")  = " of the line (strace pads short calls with blanks to a
    // column): a string argument may hold that text too, but the result never does.
    std::size_t close = std::string::npos;
    std::size_t equals = line.size();
    while (close == std::string::npos && (equals = line.rfind(" = ", equals - 1)) != std::string::npos && equals > open) {
        // The character at equals is itself a blank, so the search backs over the padding: in
        // "close(3)     = 0" it lands on the closing bracket.
        const std::size_t last = line.find_last_not_of(' ', equals);
        if (last != std::string::npos && line[last] == ')')
            close = last;
        if (equals == 0)
            break;
    }
    if (close == std::string::npos || close < open)
        return;
    std::size_t resultStart = equals + 3;
    while (resultStart < line.size() && line[resultStart] == ' ')
        ++resultStart;
    // The result ends at the first blank: "= -1 ENOENT (No such file or directory)" gives "-1",
    // and the rest is found only in call.line.
    const std::size_t resultEnd = line.find(' ', resultStart);
    const std::string result = line.substr(resultStart, resultEnd == std::string::npos ? std::string::npos : resultEnd - resultStart);
    if (result.empty())
        return;
    // The fields are set after the last check has passed, so a rejected line never leaves a
    // half-filled call.
    call.name = line.substr(at, open - at);
    call.arguments = splitArguments(line.substr(open + 1, close - open - 1));
    call.result = result;
}

}  // namespace

std::vector<TracedCall> parseTrace(const std::string& trace)
{
    std::vector<TracedCall> calls;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty())
            continue;
        TracedCall call;
        call.line = line;
        parseCall(line, call);
        calls.push_back(call);
    }
    return calls;
}

// Works on the text between the outer quotes, one character or escape at a time. When it returns
// false, bytes may already hold the part decoded before the bad escape, so callers must look at
// the return value first.
bool decodeTracedString(const std::string& argument, std::string& bytes)
{
    bytes.clear();
    if (argument.size() < 2 || argument.front() != '"' || argument.back() != '"')
        return false;
    const std::size_t end = argument.size() - 1;
    for (std::size_t i = 1; i < end; ++i) {
        const char c = argument[i];
        if (c != '\\') {
            bytes += c;
            continue;
        }
        // A backslash right before the last quote means that quote is escaped and the string has
        // no end.
        if (++i >= end)
            return false;
        const char escape = argument[i];
        switch (escape) {
        case 'n': bytes += '\n'; break;
        case 't': bytes += '\t'; break;
        case 'r': bytes += '\r'; break;
        case 'v': bytes += '\v'; break;
        case 'f': bytes += '\f'; break;
        case '"': bytes += '"'; break;
        case '\\': bytes += '\\'; break;
        case 'x': {
            // Both digits must lie before the closing quote; hexDigit gives -1 for anything else.
            if (i + 2 >= end || hexDigit(argument[i + 1]) < 0 || hexDigit(argument[i + 2]) < 0)
                return false;
            // For "\x0a" this is 0 * 16 + 10 = 10, a newline.
            bytes += static_cast<char>(hexDigit(argument[i + 1]) * 16 + hexDigit(argument[i + 2]));
            i += 2;
            break;
        }
        default: {
            // Octal, one to three digits: strace writes "\0" and "\33".
            int value = 0;
            int digits = 0;
            // "\33" gives 3 * 8 + 3 = 27. Stopping at three digits keeps a digit that follows the
            // escape apart: "\0012" is byte 1 and then the character 2.
            while (digits < 3 && i < end && argument[i] >= '0' && argument[i] <= '7') {
                value = value * 8 + (argument[i] - '0');
                ++i;
                ++digits;
            }
            if (digits == 0)
                return false;
            // The loop above stops one past the last digit and the for loop advances again, so
            // step back or the next character would be lost.
            --i;
            bytes += static_cast<char>(value);
        }
        }
    }
    return true;
}
