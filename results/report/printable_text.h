// Input text quoted in a diagnostic, made safe for a terminal: a control byte or a byte that is
// not part of valid UTF-8 is shown as \xNN, so a message is never cut at a NUL, never moves the
// cursor or rings the bell, and never breaks the encoding of what is around it. A character that
// reorders the text after it (a bidirectional control, U+202E and its kin) is shown as the \xNN
// of its bytes too, so that no name can make a line read backwards.
#pragma once

#include <string>
#include <string_view>

// printDiagnostic, the message sink's front, is declared with the sink.
#include "results/report/message_sink.h"

std::string printableText(std::string_view text);
