// benchlog's JSON: a document {"format": "benchlog", "version": 1, "runs": [...]} with one object
// per run and its figures. Written one run at a time, so a large log never sits in memory as a
// whole; read back by report/document_reader.h. Readers ignore keys they do not know.
#pragma once

#include <string>

#include "results/report/document_reader.h"
#include "results/report/report.h"

inline constexpr const char* jsonFormatName = documentFormatName;
inline constexpr int jsonFormatVersion = documentFormatVersion;

// null for an empty text ("no such field"), else the text.
JsonValue jsonTextOrNull(const std::string& text);

JsonValue figureToJson(const Figure& figure);
JsonValue runToJson(const Report& run);

// The document around the runs, appended to out: the opening up to "runs": [, a run (after the
// first, with its comma), the closing. The runs come out one per line.
void appendJsonOpening(std::string& out);
void appendJsonRun(std::string& out, const Report& run, bool first);
void appendJsonClosing(std::string& out);
