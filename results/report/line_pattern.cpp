// A format is compiled once into runs of literal text and the conversions between them; the
// matcher then walks the steps left to right, as printf did when it wrote the line, comparing
// each run of literal text at once. It never allocates.
#include "results/report/line_pattern.h"

#include <cstring>

#include "results/report/short_text.h"

namespace {

bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') <= 9;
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

bool isWholeNumber(const char* text, std::size_t size)
{
    std::size_t at = size != 0 && text[0] == '-' ? 1 : 0;
    if (at == size)
        return false;
    for (; at < size; ++at)
        if (!isDigit(text[at]))
            return false;
    return true;
}

bool isFixedPoint(const char* text, std::size_t size, int decimals)
{
    if (decimals <= 0)
        return isWholeNumber(text, size);
    const std::size_t fraction = static_cast<std::size_t>(decimals);
    if (size < fraction + 1)
        return false;
    const std::size_t point = size - fraction - 1;
    if (text[point] != '.')
        return false;
    for (std::size_t at = point + 1; at < size; ++at)
        if (!isDigit(text[at]))
            return false;
    return isWholeNumber(text, point);
}

bool fieldIsAsPrinted(const FormatStep& step, const char* text, std::size_t size)
{
    switch (step.kind) {
    case 'f':
        if (step.decimals == 0 && size == 3 && std::memcmp(text, "n/a", 3) == 0)
            return true;
        return isFixedPoint(text, size, step.decimals);
    case 'd':
        return isWholeNumber(text, size);
    default:
        return true;
    }
}

// The end of a number as a well-formed 'f' or 'd' field prints it, starting at from, or nullptr
// where the text is anything else (the general scan then decides what the field is): an
// optional '-', digits, and for decimals > 0 a point and exactly that many digits, followed by
// the end of the line or a space or tab.
const char* wellFormedNumberEnd(const char* from, const char* end, int decimals)
{
    const char* at = from;
    if (at < end && *at == '-')
        ++at;
    const char* digits = at;
    while (at < end && isDigit(*at))
        ++at;
    if (at == digits)
        return nullptr;
    if (decimals > 0) {
        if (at == end || *at != '.')
            return nullptr;
        ++at;
        if (end - at < decimals)
            return nullptr;
        for (int i = 0; i < decimals; ++i, ++at)
            if (!isDigit(*at))
                return nullptr;
    }
    if (at < end && !isSpace(*at))
        return nullptr;
    return at;
}

}  // namespace

std::string_view literalPrefix(std::string_view format)
{
    return format.substr(0, format.find('%'));
}

CompiledFormat compileFormat(std::string_view format)
{
    CompiledFormat compiled;
    std::size_t f = 0;
    int fields = 0;
    for (;;) {
        FormatStep step;
        std::size_t next = format.find('%', f);
        if (next == std::string_view::npos)
            next = format.size();
        step.literal = std::string(format.substr(f, next - f));
        f = next;
        if (f < format.size()) {
            const Conversion conversion = readConversion(format.substr(f));
            f += conversion.length;
            step.tooManyFields = fields == maxLineFields;
            ++fields;
            step.width = conversion.width;
            if (conversion.kind == 'c')
                step.kind = 'c';
            else if (conversion.kind == 's' && f == format.size())
                step.kind = 'r';
            else if (conversion.kind == 'f')
                step.kind = 'f', step.decimals = conversion.precision < 0 ? 6 : conversion.precision;
            else if (conversion.kind == 'd')
                step.kind = 'd';
            else
                step.kind = 'w';
        }
        compiled.steps.push_back(step);
        if (f >= format.size())
            return compiled;
    }
}

void matchLineInto(const CompiledFormat& format, std::string_view line, LineMatch& match)
{
    match.fit = LineFit::Other;
    match.fieldCount = 0;
    match.badField = -1;
    const char* const text = line.data();
    const std::size_t size = line.size();
    std::size_t l = 0;
    bool fieldsFit = true;
    for (const FormatStep& step : format.steps) {
        const std::size_t length = step.literal.size();
        if (size - l < length || !sameBytes(text + l, step.literal.data(), length))
            return;
        l += length;
        if (step.kind == 0)
            continue;
        if (step.tooManyFields)
            return;

        std::string_view field;
        if (step.kind == 'c') {
            if (l >= size)
                return;
            field = std::string_view(text + l, 1);
            ++l;
        } else if (step.kind == 'r') {
            field = std::string_view(text + l, size - l);
            l = size;
        } else {
            // printf pads on the left up to the width, and only when the text is shorter.
            const std::size_t start = l;
            l = static_cast<std::size_t>(skipByte(text + l, text + size, ' ') - text);
            const std::size_t padding = l - start;
            const std::size_t fieldStart = l;
            const char* number = step.kind == 'f' || step.kind == 'd'
                                     ? wellFormedNumberEnd(text + l, text + size, step.kind == 'f' ? step.decimals : 0)
                                     : nullptr;
            bool asPrinted = number != nullptr;
            if (number != nullptr) {
                l = static_cast<std::size_t>(number - text);
            } else {
                while (l < size && !isSpace(text[l]))
                    ++l;
            }
            const std::size_t fieldSize = l - fieldStart;
            field = std::string_view(text + fieldStart, fieldSize);
            if (!asPrinted)
                asPrinted = fieldSize != 0 && fieldIsAsPrinted(step, text + fieldStart, fieldSize);
            const std::size_t printedWidth = padding + fieldSize;
            const std::size_t width = static_cast<std::size_t>(step.width);
            const bool aligned = padding == 0 ? printedWidth >= width : printedWidth == width;
            if (!aligned || !asPrinted) {
                if (fieldsFit)
                    match.badField = match.fieldCount;
                fieldsFit = false;
            }
        }
        match.fields[match.fieldCount++] = field;
    }
    if (l != size)
        return;
    match.fit = fieldsFit ? LineFit::Same : LineFit::BadField;
    return;
}

LineMatch matchLine(const CompiledFormat& format, std::string_view line)
{
    LineMatch match;
    matchLineInto(format, line, match);
    return match;
}

LineMatch matchLine(std::string_view format, std::string_view line)
{
    return matchLine(compileFormat(format), line);
}
