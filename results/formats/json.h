// benchlog's JSON: a document {"format": "benchlog", "version": 1, "runs": [...]} with one object
// per run and its figures. Written one run at a time, so a large log never sits in memory as a
// whole; read back by report/document_reader.h. Readers ignore keys they do not know.
#pragma once

#include <optional>
#include <string>

#include "results/report/document_reader.h"
#include "results/report/report.h"

// The values benchlog writes as null when they are not known, each by what "not known" means:
// an empty text (no such field); an empty printed number (n/a); a negative count (the system
// did not tell); a number that is not finite.
JsonValue jsonTextOrNull(const std::string& text);
JsonValue jsonPrintedNumber(const std::string& printed);
JsonValue jsonCountOrNull(long long count);
JsonValue jsonFiniteOrNull(const std::optional<double>& value);
JsonValue jsonFiniteOrNull(double value);
// A record size read from elsewhere: a whole number as a number, other text kept as text, none
// as null.
JsonValue jsonRecordSize(const std::string& recordSize);

JsonValue figureToJson(const Figure& figure);
JsonValue runToJson(const Report& run);

// JSON text as the serializer wrote it, with DEL and the C1 controls (U+0080 to U+009F), which
// JSON allows raw but a terminal may act on, written as \u escapes instead; any reader reads the
// same characters.
void escapeTerminalControls(std::string& json);

// The document around the runs, appended to out: the opening up to "runs": [, a run (after the
// first, with its comma), the closing. The runs come out one per line.
void appendJsonOpening(std::string& out);
void appendJsonRun(std::string& out, const Report& run, bool first);
void appendJsonClosing(std::string& out);
