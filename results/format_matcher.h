// Reads one printed line back through the printf format that wrote it. Literal text must be the
// same byte for byte; each conversion takes the text printf gives it, padding and all:
//   %W.Plf  a number with exactly P decimals (none and no point for P = 0), right-aligned in at
//           least W characters: padded only when shorter, pushing the rest when wider; a rate
//           field (P = 0) may instead hold "n/a" in the same width
//   %d %li  a signed whole number      %c  any one character      %s  the rest of the line
#pragma once

#include <string_view>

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
};

// format is one line of a format string, without its "\n".
LineMatch matchLine(std::string_view format, std::string_view line);

// The literal text before the first conversion: enough to recognise the line quickly.
std::string_view literalPrefix(std::string_view format);
