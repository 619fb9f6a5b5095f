// benchlog's JSON: a document {"format": "benchlog", "version": 1, "runs": [...]} with one object
// per run and its figures. Written one run at a time, so a large log never sits in memory as a
// whole; read back by every command. Readers ignore keys they do not know, at every level.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "results/report/report.h"

// Objects keep their keys in the order written, so a document reads top to bottom as a run does.
using JsonValue = nlohmann::ordered_json;

inline constexpr char jsonFormatName[] = "benchlog";
inline constexpr int jsonFormatVersion = 1;

JsonValue figureToJson(const Figure& figure);
JsonValue runToJson(const Report& run);

// The document around the runs, appended to out: the opening up to "runs": [, a run (after the
// first, with its comma), the closing. The runs come out one per line.
void appendJsonOpening(std::string& out);
void appendJsonRun(std::string& out, const Report& run, bool first);
void appendJsonClosing(std::string& out);

// A run object as written above (or by a later benchlog); none, with problem set, when a key it
// needs is missing or of the wrong kind.
std::optional<Report> runFromJson(const JsonValue& object, std::string& problem);

// A run whose "status" is present and not 0 failed, and has no figures to read.
bool isFailedRun(const JsonValue& object);

// The text a writer would have printed for value: the decimals of the program's format.
std::string printedText(const std::string& program, const std::string& unit, double value);

struct JsonReadOutcome {
    bool isDocument = false;  // a benchlog document at all; if not, problem says why
    std::string problem;
    long long runs = 0;       // run objects, failed ones included
    long long damaged = 0;
};

// Reads a whole benchlog document; each run that cannot be read is reported with its index.
JsonReadOutcome readJsonDocument(const std::string& text, const std::function<void(const Report&)>& takeRun,
                                 const std::function<void(long long index, const std::string& what)>& reportDamage);
