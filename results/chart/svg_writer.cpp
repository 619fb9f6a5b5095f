// Text handling works on code points decoded here, so a shortened or wrapped text is always cut
// between characters, never inside one.
#include "results/chart/svg_writer.h"

#include <cstdint>
#include <cstdio>

#include "results/report/utf8_text.h"

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// The next code point of text from at, or U+FFFD for a byte that starts no valid UTF-8 sequence
// (then only that byte is consumed), valid as utf8_text.h judges it.
char32_t nextCodePoint(std::string_view text, std::size_t& at)
{
    const std::size_t length = utf8SequenceLength(text, at);
    if (length == 0) {
        ++at;
        return replacementCharacter;
    }
    static constexpr unsigned char leadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = static_cast<unsigned char>(text[at]) & leadBits[length];
    for (std::size_t i = 1; i < length; ++i)
        value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    at += length;
    return value;
}

// XML allows tab, line ends and everything from U+0020 but surrogates, U+FFFE and U+FFFF; the
// C1 controls and the other non-characters are allowed but show as nothing or a box.
bool isVisibleCharacter(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return false;
    if ((c >= 0xFDD0 && c <= 0xFDEF) || reordersText(c))
        return false;
    return (c & 0xFFFE) != 0xFFFE;
}

std::u32string codePointsOf(std::string_view text)
{
    std::u32string points;
    for (std::size_t at = 0; at < text.size();)
        points += nextCodePoint(text, at);
    return points;
}

std::string utf8Of(std::u32string_view points)
{
    std::string out;
    for (char32_t c : points)
        appendUtf8(out, c);
    return out;
}

// Advance widths in em, rounded up from DejaVu Sans (the first font the chart asks for; the
// others it names are narrower), bold a tenth wider. Anything outside ASCII counts as a full em,
// which holds for CJK and is generous for accented Latin.
double characterWidth(char32_t c)
{
    if (c == ' ')
        return 0.34;
    if (c >= 0x80)
        return 1.0;
    const char ascii = static_cast<char>(c);
    for (const char narrow : std::string_view("iljI.,:;'|!()[]{}`"))
        if (ascii == narrow)
            return 0.36;
    for (const char wide : std::string_view("mwMW@%"))
        if (ascii == wide)
            return 1.02;
    if (ascii == 'f' || ascii == 't' || ascii == 'r')
        return 0.44;
    if (ascii >= 'A' && ascii <= 'Z')
        return 0.80;
    return 0.66;
}

double widthOf(std::u32string_view points, double fontSize, bool bold)
{
    double ems = 0;
    for (char32_t c : points)
        ems += characterWidth(c);
    return ems * fontSize * (bold ? 1.1 : 1.0);
}

constexpr char32_t ellipsis = 0x2026;

}  // namespace

std::string coordinate(double value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string exactNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string visibleText(std::string_view text)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = nextCodePoint(text, at);
        if (c == '\t' || c == '\n' || c == '\r')
            out += ' ';
        else
            appendUtf8(out, isVisibleCharacter(c) ? c : replacementCharacter);
    }
    return out;
}

std::string xmlText(std::string_view text)
{
    std::string out;
    for (char c : visibleText(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

double textWidth(std::string_view visible, double fontSize, bool bold)
{
    return widthOf(codePointsOf(visible), fontSize, bold);
}

std::string shortenedToFit(std::string_view visible, double width, double fontSize, bool bold)
{
    const std::u32string points = codePointsOf(visible);
    if (widthOf(points, fontSize, bold) <= width)
        return std::string(visible);
    // Keep as much of both ends as fits: a file name's start and its drive and size at the end.
    std::size_t head = 0;
    std::size_t tail = 0;
    double used = characterWidth(ellipsis) * fontSize * (bold ? 1.1 : 1.0);
    for (bool front = true; head + tail < points.size(); front = !front) {
        const char32_t next = front ? points[head] : points[points.size() - 1 - tail];
        const double more = widthOf(std::u32string_view(&next, 1), fontSize, bold);
        if (used + more > width)
            break;
        used += more;
        if (front)
            ++head;
        else
            ++tail;
    }
    std::u32string shortened = points.substr(0, head);
    shortened += ellipsis;
    shortened += points.substr(points.size() - tail);
    return utf8Of(shortened);
}

std::vector<std::string> wrappedToFit(std::string_view visible, double width, double fontSize, bool bold, int maxLines)
{
    const std::u32string points = codePointsOf(visible);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < points.size() && static_cast<int>(lines.size()) < maxLines) {
        const bool last = static_cast<int>(lines.size()) + 1 == maxLines;
        std::size_t end = start;
        double used = 0;
        while (end < points.size()) {
            const double more = widthOf(std::u32string_view(&points[end], 1), fontSize, bold);
            if (used + more > width)
                break;
            used += more;
            ++end;
        }
        if (end == points.size()) {
            lines.push_back(utf8Of(std::u32string_view(points).substr(start, end - start)));
            break;
        }
        if (last) {
            // Room for the ellipsis on the last line, taken from its end.
            const double mark = widthOf(std::u32string_view(&ellipsis, 1), fontSize, bold);
            while (end > start && used + mark > width) {
                --end;
                used -= widthOf(std::u32string_view(&points[end], 1), fontSize, bold);
            }
            std::u32string line = points.substr(start, end - start);
            line += ellipsis;
            lines.push_back(utf8Of(line));
            break;
        }
        std::size_t breakAt = end;
        const std::size_t space = std::u32string_view(points).substr(start, end - start + 1).rfind(U' ');
        if (space != std::u32string_view::npos && space > 0)
            breakAt = start + space;
        if (breakAt == start)
            breakAt = std::max(end, start + 1);
        lines.push_back(utf8Of(std::u32string_view(points).substr(start, breakAt - start)));
        start = breakAt;
        while (start < points.size() && points[start] == U' ')
            ++start;
    }
    return lines;
}

void Svg::line(double x1, double y1, double x2, double y2, const std::string& style)
{
    add("<line x1=\"" + coordinate(x1) + "\" y1=\"" + coordinate(y1) + "\" x2=\"" + coordinate(x2) + "\" y2=\"" +
        coordinate(y2) + "\" " + style + "/>");
}

void Svg::label(double x, double y, std::string_view words, const std::string& style)
{
    add("<text x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" " + style + ">" + xmlText(words) + "</text>");
}
