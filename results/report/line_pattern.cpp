// A format is compiled once into runs of literal text and the conversions between them; the
// matcher then walks the steps left to right, as printf did when it wrote the line, comparing
// each run of literal text at once. It never allocates.
#include "results/report/line_pattern.h"

#include <charconv>

#include "results/report/printed_number.h"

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

// As printf prints a number: a whole part of "0" or digits without a leading zero, after an
// optional '-' ("-0" too, for a small negative value), then for %.Pf a point and exactly P
// digits, none for P = 0 or %d. "007" is text printf never gives, so a report holding it was edited.
bool isPrintfNumber(const PrintedNumber& number, int decimals)
{
    return number.isNumber && number.plainWhole && number.decimals == (decimals <= 0 ? -1 : decimals);
}

bool fieldIsAsPrinted(const FormatStep& step, std::string_view text, bool& beyondDouble)
{
    switch (step.kind) {
    case 'f': {
        if (step.decimals == 0 && text == "n/a")
            return true;
        const PrintedNumber number = printedNumber(text);
        beyondDouble = number.isNumber && !number.withinDouble;
        return isPrintfNumber(number, step.decimals);
    }
    case 'd': {
        // %d and %li print what fits a long long; a longer number was written by hand.
        long long value = 0;
        return isPrintfNumber(printedNumber(text), 0) && std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
    }
    default:
        return !text.empty();
    }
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
            if (conversion.kind == 'c') {
                step.kind = 'c';
            } else if (conversion.kind == 's' && f == format.size()) {
                step.kind = 'r';
            } else if (conversion.kind == 'f') {
                step.kind = 'f';
                step.decimals = conversion.precision < 0 ? 6 : conversion.precision;
            } else if (conversion.kind == 'd') {
                step.kind = 'd';
            } else {
                step.kind = 'w';
            }
        }
        compiled.steps.push_back(step);
        if (f >= format.size())
            return compiled;
    }
}

LineMatch matchLine(const CompiledFormat& format, std::string_view line)
{
    LineMatch match;
    std::size_t l = 0;
    bool fieldsFit = true;
    for (const FormatStep& step : format.steps) {
        if (line.substr(l, step.literal.size()) != step.literal)
            return match;
        l += step.literal.size();
        if (step.kind == 0)
            continue;
        if (step.tooManyFields)
            return match;

        std::string_view field;
        if (step.kind == 'c') {
            if (l >= line.size())
                return match;
            field = line.substr(l, 1);
            ++l;
        } else if (step.kind == 'r') {
            field = line.substr(l);
            l = line.size();
        } else {
            // printf pads on the left up to the width, and only when the text is shorter.
            const std::size_t start = l;
            while (l < line.size() && line[l] == ' ')
                ++l;
            const std::size_t padding = l - start;
            const std::size_t fieldStart = l;
            while (l < line.size() && !isSpace(line[l]))
                ++l;
            field = line.substr(fieldStart, l - fieldStart);
            const std::size_t width = static_cast<std::size_t>(step.width);
            const bool aligned = padding == 0 ? field.size() >= width : padding + field.size() == width;
            if (!aligned || !fieldIsAsPrinted(step, field, match.beyondDouble[match.fieldCount])) {
                if (fieldsFit)
                    match.badField = match.fieldCount;
                fieldsFit = false;
            }
        }
        match.fields[match.fieldCount++] = field;
    }
    if (l != line.size())
        return match;
    match.fit = fieldsFit ? LineFit::Same : LineFit::BadField;
    return match;
}
