// Reads one printed line back through the printf format that wrote it. Literal text must be the
// same byte for byte; each conversion takes the text printf gives it, padding and all:
//   %W.Plf  a number with exactly P decimals (none and no point for P = 0), right-aligned in at
//           least W characters: padded only when shorter, pushing the rest when wider; a rate
//           field (P = 0) may instead hold "n/a" in the same width
//   %d %li  a signed whole number      %c  any one character      %s  the rest of the line
// A number must be as printf writes it: no leading zeros, no "+", no "-0" but for %f.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr int maxLineFields = 8;

enum class LineFit {
    Same,      // every literal and every field is as printed
    BadField,  // the literals fit, but field badField is not what its conversion prints
    Other,     // not this line at all
};

struct LineMatch {
    LineFit fit = LineFit::Other;
    int fieldCount = 0;
    std::string_view fields[maxLineFields];  // the field texts without their padding
    int badField = -1;                       // index of the first bad field
    // A number field beyond a double's range (numberText's withinDouble): as printf would print
    // it, but no program of ours prints one; judged here, so the reader need not scan it again.
    bool beyondDouble[maxLineFields] = {};
};

// One run of literal text and the conversion after it (none after the last run).
struct FormatStep {
    std::string literal;
    char kind = 0;       // 'f' fixed point, 'd' whole number, 'c' one character, 'r' the rest of the
                         // line, 'w' any other word; 0: no conversion
    int width = 0;
    int decimals = 0;    // of 'f'
    bool tooManyFields = false;  // a conversion past maxLineFields: the line cannot be read
};

// A format turned once into the steps the matcher walks, so reading a line never parses it again.
struct CompiledFormat {
    std::vector<FormatStep> steps;
};

// format is one line of a format string, without its "\n".
CompiledFormat compileFormat(std::string_view format);
LineMatch matchLine(const CompiledFormat& format, std::string_view line);

// The literal text before the first conversion: enough to recognise the line quickly.
std::string_view literalPrefix(std::string_view format);
