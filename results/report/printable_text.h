// Input text quoted in a diagnostic, made safe for a terminal: a control byte or a byte that is
// not part of valid UTF-8 is shown as \xNN, so a message is never cut at a NUL, never moves the
// cursor or rings the bell, and never breaks the encoding of what is around it.
#pragma once

#include <string>
#include <string_view>

// printDiagnostic, the message sink's front, is declared with the sink.
#include "results/report/message_sink.h"

std::string printableText(std::string_view text);
