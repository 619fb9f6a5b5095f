// Text that is not UTF-8, as benchlog holds it everywhere: a file name, a drive letter or a
// message in a legacy code page is read with each byte that is no part of a UTF-8 character
// taken as the character of its own number (U+0080 to U+00FF, as Latin-1 reads it). The text
// readers apply it as they read, benchlog json and run's results file as they write, so a run
// reads the same from a log, from its JSON and from a results file, and a Latin-1 name shows
// as it was meant. Valid UTF-8 is left as it is, so the conversion is done at most once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The length of the valid UTF-8 character at text[at], or 0 when the bytes there are none: a
// stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF or cut short. An
// ASCII byte is a character of length 1.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

// Appends code point code (at most U+10FFFF, no surrogate) as its UTF-8 bytes.
void appendUtf8(std::string& out, char32_t code);

// text with every byte that is no part of a UTF-8 character read as Latin-1.
std::string utf8Text(std::string_view text);

// The code point of the valid UTF-8 sequence of a character (as utf8SequenceLength finds one).
char32_t utf8CodePoint(std::string_view sequence);

// The characters that reorder what is shown after them (U+202A to U+202E embed and override,
// U+2066 to U+2069 isolate, the marks U+200E, U+200F and U+061C): a name holding one could make
// a line, a heading or a chart's title read as something it is not, so every output that shows
// text to a person keeps them out.
bool reordersText(char32_t code);
