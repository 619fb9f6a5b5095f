// The matcher walks the format once, left to right, as printf did when it wrote the line,
// comparing each run of literal text at once; it never allocates.
#include "results/format_matcher.h"

namespace {

// Checks a line against a format with two positions, f in the format and l in the line, that only
// move forward. matchLine compares literal text directly and has readConversion split up each
// conversion, then cuts the field's text from the line and lets fieldIsAsPrinted judge it. A
// literal that differs ends the match at once as Other, while a bad field is only noted, because
// the rest of the line must still fit before BadField can be reported.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

struct Conversion {
    int width = 0;
    int precision = -1;  // -1: none given
    char kind = 0;       // 'f', 'd', 'c', 's'
    std::size_t length = 0;  // characters of the conversion in the format
};

// format[0] is the '%'. Only what our formats use: a width, a precision, the l length modifier.
Conversion readConversion(std::string_view format)
{
    // For "%8.3f" this gives width 8, precision 3, kind 'f' and length 5.
    Conversion conversion;
    std::size_t at = 1;
    while (at < format.size() && isDigit(format[at]))
        conversion.width = conversion.width * 10 + (format[at++] - '0');
    if (at < format.size() && format[at] == '.') {
        conversion.precision = 0;
        ++at;
        while (at < format.size() && isDigit(format[at]))
            conversion.precision = conversion.precision * 10 + (format[at++] - '0');
    }
    while (at < format.size() && format[at] == 'l')
        ++at;
    if (at < format.size()) {
        const char letter = format[at++];
        conversion.kind = letter == 'i' ? 'd' : letter;
    }
    conversion.length = at;
    return conversion;
}

bool isWholeNumber(std::string_view text)
{
    // An empty text and a lone "-" are both refused, since a digit must follow the optional sign.
    std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    if (at == text.size())
        return false;
    for (; at < text.size(); ++at)
        if (!isDigit(text[at]))
            return false;
    return true;
}

bool isFixedPoint(std::string_view text, int decimals)
{
    if (decimals <= 0)
        return isWholeNumber(text);
    // The point's place is counted from the end: "12.345" with 3 decimals has 6 characters, so the
    // point must be at index 2. A text too short to hold the point and its decimals gets npos and
    // is refused.
    const std::size_t point = text.size() >= static_cast<std::size_t>(decimals) + 1
                                  ? text.size() - static_cast<std::size_t>(decimals) - 1
                                  : std::string_view::npos;
    if (point == std::string_view::npos || text[point] != '.')
        return false;
    for (std::size_t at = point + 1; at < text.size(); ++at)
        if (!isDigit(text[at]))
            return false;
    return isWholeNumber(text.substr(0, point));
}

bool fieldIsAsPrinted(const Conversion& conversion, std::string_view text)
{
    switch (conversion.kind) {
    case 'f':
        if (conversion.precision == 0 && text == "n/a")
            return true;
        // printf prints six decimals when the format gives no precision.
        return isFixedPoint(text, conversion.precision < 0 ? 6 : conversion.precision);
    case 'd':
        return isWholeNumber(text);
    default:
        return true;
    }
}

}  // namespace

std::string_view literalPrefix(std::string_view format)
{
    return format.substr(0, format.find('%'));
}

LineMatch matchLine(std::string_view format, std::string_view line)
{
    LineMatch match;
    std::size_t f = 0;
    std::size_t l = 0;
    // Cleared by the first bad field, whose index badField keeps; later ones do not overwrite it.
    bool fieldsFit = true;
    while (f < format.size()) {
        if (format[f] != '%') {
            // A run of literal text up to the next conversion, compared at once.
            std::size_t next = format.find('%', f);
            if (next == std::string_view::npos)
                next = format.size();
            const std::size_t length = next - f;
            // l never passes the end of the line, so the subtraction cannot wrap around.
            if (line.size() - l < length || line.compare(l, length, format.substr(f, length)) != 0)
                return match;
            f = next;
            l += length;
            continue;
        }
        const Conversion conversion = readConversion(format.substr(f));
        f += conversion.length;
        // A format with more conversions than the fields array holds ends as Other instead of
        // writing past it.
        if (match.fieldCount == maxLineFields)
            return match;

        std::string_view text;
        if (conversion.kind == 'c') {
            if (l >= line.size())
                return match;
            text = line.substr(l, 1);
            ++l;
        } else if (conversion.kind == 's' && f == format.size()) {
            // Only a %s that ends the format takes the rest of the line, blanks included;
            // elsewhere it is read as one padded word.
            text = line.substr(l);
            l = line.size();
        } else {
            // printf pads on the left up to the width, and only when the text is shorter.
            const std::size_t start = l;
            while (l < line.size() && line[l] == ' ')
                ++l;
            const std::size_t padding = l - start;
            const std::size_t textStart = l;
            while (l < line.size() && !isSpace(line[l]))
                ++l;
            text = line.substr(textStart, l - textStart);
            const std::size_t printedWidth = padding + text.size();
            const std::size_t width = static_cast<std::size_t>(conversion.width);
            // With width 6, "  3.50" fits as 2 + 4 characters and "1234.56" fits unpadded at 7,
            // but " 1234.56" does not, since printf never pads a text that already fills the
            // width.
            const bool aligned = padding == 0 ? printedWidth >= width : printedWidth == width;
            if (text.empty() || !aligned || !fieldIsAsPrinted(conversion, text)) {
                if (fieldsFit)
                    match.badField = match.fieldCount;
                fieldsFit = false;
            }
        }
        match.fields[match.fieldCount++] = text;
    }
    // Text left over after the format's end makes it another line, even if every field was good.
    if (l != line.size())
        return match;
    match.fit = fieldsFit ? LineFit::Same : LineFit::BadField;
    return match;
}
