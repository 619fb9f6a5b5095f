// UTF-8 is checked as utf8_text.h checks it, so overlong forms, surrogates and code points past
// U+10FFFF are escaped like any other stray byte.
#include "results/report/printable_text.h"

#include "results/report/utf8_text.h"

namespace {

// The length of the valid UTF-8 character at text[at] that a terminal shows as it is, or 0.
std::size_t sequenceLength(std::string_view text, std::size_t at)
{
    const std::size_t length = utf8SequenceLength(text, at);
    // The C1 controls (U+0080 to U+009F) act on some terminals as ESC sequences do.
    if (length == 2 && static_cast<unsigned char>(text[at]) == 0xc2 && static_cast<unsigned char>(text[at + 1]) < 0xa0)
        return 0;
    if (length >= 2 && reordersText(utf8CodePoint(text.substr(at, length))))
        return 0;
    return length;
}

void appendEscaped(std::string& out, unsigned char byte)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xf];
}

}  // namespace

std::string printableText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7f) {
            out += text[at++];
            continue;
        }
        const std::size_t length = byte >= 0x80 ? sequenceLength(text, at) : 0;
        if (length == 0) {
            appendEscaped(out, byte);
            ++at;
            continue;
        }
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}
