// UTF-8 is checked by its sequence lengths and their ranges (RFC 3629), so overlong forms,
// surrogates and code points past U+10FFFF are stray bytes like any other.
#include "results/report/utf8_text.h"

// The lead byte alone fixes the length and the range of the second byte; later bytes need only lie
// in 80 to BF. at must be below text.size(), since the lead is read before any bound is checked.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xbf;
    // C0 and C1 are left out as leads: two bytes starting with them could only spell code points
    // below U+0080, which one byte already holds.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // E0 A0 80 is U+0800, the first code point that needs three bytes, so a lower second byte
        // is an overlong form. ED 9F BF is U+D7FF, the last one before the surrogates.
        if (lead == 0xe0)
            low = 0xa0;
        if (lead == 0xed)
            high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        // F0 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF, the two ends of what four bytes may
        // hold.
        if (lead == 0xf0)
            low = 0x90;
        if (lead == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut short by the end of text returns before its
    // missing bytes are read.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = at + 2; i < at + length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf)
            return 0;
    return length;
}

void appendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // U+00E9, for example: E9 >> 6 is 3, giving C3, and E9 & 3F is 29, giving A9.
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

std::string utf8Text(std::string_view text)
{
    // Nearly every text is valid already: it is checked once and copied whole.
    std::size_t valid = 0;
    while (valid < text.size()) {
        if (static_cast<unsigned char>(text[valid]) < 0x80) {
            ++valid;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text, valid);
        if (length == 0)
            break;
        valid += length;
    }
    if (valid == text.size())
        return std::string(text);
    std::string result(text.substr(0, valid));
    // Starts at the first stray byte, as the prefix before it is already copied.
    for (std::size_t at = valid; at < text.size();) {
        const std::size_t length = utf8SequenceLength(text, at);
        if (length > 0) {
            result.append(text.substr(at, length));
            at += length;
            continue;
        }
        // Only one byte is consumed, so the next is tried as a lead of its own: E9 74 becomes C3
        // A9 74. Without the cast, a char that is signed would turn E9 into a huge code point.
        appendUtf8(result, static_cast<unsigned char>(text[at++]));
    }
    return result;
}

// Masks off the length bits and joins the rest, six bits per continuation byte: E2 82 AC gives
// 2000 + 80 + 2C = 20AC in hex. Nothing is validated here.
char32_t utf8CodePoint(std::string_view sequence)
{
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[i])); };
    switch (sequence.size()) {
    case 2: return ((byte(0) & 0x1f) << 6) | (byte(1) & 0x3f);
    case 3: return ((byte(0) & 0x0f) << 12) | ((byte(1) & 0x3f) << 6) | (byte(2) & 0x3f);
    case 4: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3f) << 12) | ((byte(2) & 0x3f) << 6) | (byte(3) & 0x3f);
    }
    // The one-byte case; sequence must not be empty.
    return byte(0);
}

bool reordersText(char32_t code)
{
    return (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069) || code == 0x200e ||
           code == 0x200f || code == 0x061c;
}
