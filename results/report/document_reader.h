// Reads the documents benchlog writes ({"format": "benchlog", "version": 1, "runs": [...]}: the
// output of benchlog json and the results file of benchlog run) as a stream, one run at a time,
// so a document of any size is read in bounded memory. Keys a reader does not know are passed
// over at every level; a run whose "status" is present and not 0 failed and has no figures.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "results/report/report.h"

// Objects keep their keys in the order written, so a document reads top to bottom as a run does.
using JsonValue = nlohmann::ordered_json;

inline constexpr char documentFormatName[] = "benchlog";
inline constexpr int documentFormatVersion = 1;

// The most text one run (or one member of the document beside "runs") may take: a run of ours
// is a few kilobytes, and a longer one must not make the reader's memory grow.
inline constexpr long long maxRunText = 4 * 1024 * 1024;

struct DocumentOutcome {
    bool isDocument = false;  // a benchlog document at all; if not, problem says why
    std::string problem;
    long long runs = 0;       // run objects, failed and damaged ones included
    long long failed = 0;     // of these, runs that failed and hold no figures
    long long damaged = 0;    // of these, runs that could not be read
};

using RunSink = std::function<void(const Report&)>;
// index counts the document's runs from 1; 0 when the damage is the document's own (cut short).
using RunDamageSink = std::function<void(long long index, const std::string& what)>;

// The document's own members beside "runs" (its machine, its regimes, when it started), each
// handed over once read whole; a member is held to maxRunText as a run is.
using MemberSink = std::function<void(const std::string& key, const JsonValue& value)>;

// Reads a document whose first bytes are start (already read by the caller) and whose rest, if
// any, comes from rest. Runs go to takeRun as they are read, and, where takeMember is given, the
// other members to it. With untilFirstRun, reading stops after the first run that is not a
// failed one (read or damaged).
DocumentOutcome readDocument(std::string_view start, std::FILE* rest, const RunSink& takeRun,
                             const RunDamageSink& reportDamage, bool untilFirstRun = false,
                             const MemberSink& takeMember = {});

// A run object as benchlog json writes it; none, with problem set, when a key it needs is
// missing or of the wrong kind.
std::optional<Report> runFromJson(const JsonValue& object, std::string& problem);
