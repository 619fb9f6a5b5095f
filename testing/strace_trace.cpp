// strace's line format: "[pid] name(argument, argument, ...) = result [errno text]". Arguments are
// split at the commas between them only, never at one inside a quoted string, a structure or an
// array, so a traced buffer that holds ", " stays one argument.
#include "testing/strace_trace.h"

#include <regex>
#include <sstream>

namespace {

std::vector<std::string> splitArguments(const std::string& text)
{
    std::vector<std::string> arguments;
    if (text.empty())
        return arguments;
    std::string current;
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            current += c;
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

}  // namespace

std::vector<TracedCall> parseTrace(const std::string& trace)
{
    static const std::regex callLine("^(?:[0-9]+ +)?([a-z_0-9]+)\\((.*)\\) += (\\S+).*$");
    std::vector<TracedCall> calls;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty())
            continue;
        TracedCall call;
        call.line = line;
        std::smatch match;
        if (std::regex_match(line, match, callLine)) {
            call.name = match[1];
            call.arguments = splitArguments(match[2]);
            call.result = match[3];
        }
        calls.push_back(call);
    }
    return calls;
}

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
            if (i + 2 >= end || hexDigit(argument[i + 1]) < 0 || hexDigit(argument[i + 2]) < 0)
                return false;
            bytes += static_cast<char>(hexDigit(argument[i + 1]) * 16 + hexDigit(argument[i + 2]));
            i += 2;
            break;
        }
        default: {
            // Octal, one to three digits: strace writes "\0" and "\33".
            int value = 0;
            int digits = 0;
            while (digits < 3 && i < end && argument[i] >= '0' && argument[i] <= '7') {
                value = value * 8 + (argument[i] - '0');
                ++i;
                ++digits;
            }
            if (digits == 0)
                return false;
            --i;
            bytes += static_cast<char>(value);
        }
        }
    }
    return true;
}
