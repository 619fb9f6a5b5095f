// Input text quoted in a diagnostic, made safe for a terminal: a control byte or a byte that is
// not part of valid UTF-8 is shown as \xNN, so a message is never cut at a NUL, never moves the
// cursor or rings the bell, and never breaks the encoding of what is around it. A character that
// reorders the text after it (a bidirectional control, U+202E and its kin) is shown as the \xNN
// of its bytes too, so that no name can make a line read backwards.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

std::string printableText(std::string_view text);

// Writes the message, made printable, and a line end to the stream, whatever bytes it holds.
void printDiagnostic(std::FILE* stream, std::string_view message);
