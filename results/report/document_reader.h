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
#include <vector>

#include <nlohmann/json.hpp>

#include "results/report/document_members.h"
#include "results/report/report.h"

// Objects keep their keys in the order written, so a document reads top to bottom as a run does.
using JsonValue = nlohmann::ordered_json;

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

// Values one run (or member) may build: a value costs memory well beyond its text.
inline constexpr long long maxRunValues = 16384;

// The document's own members beside "runs" that a caller asks for by key (its machine, its
// regimes, when it started), each handed over once read whole; a member is held to maxRunText
// and maxRunValues as a run is, and the members not asked for are passed over unbuilt.
struct MemberSink {
    std::vector<std::string> keys;
    std::function<void(const std::string& key, const JsonValue& value)> take;
};

// Reads a document whose first bytes are start (already read by the caller) and whose rest, if
// any, comes from rest. Its own members ("format", "version", "runs") are judged first, in a
// pass of their own, wherever they stand, so a run is handed over only from a document that
// will be read (a rest that cannot be read twice is copied to a temporary file for it). Runs go to takeRun as they are read, and, where takeMember is given, the
// other members to it. With untilFirstRun, reading stops after the first run that is not a
// failed one (read or damaged).
DocumentOutcome readDocument(std::string_view start, std::FILE* rest, const RunSink& takeRun,
                             const RunDamageSink& reportDamage, bool untilFirstRun = false,
                             const MemberSink& takeMember = {});

// A run object as benchlog json writes it; none, with problem set, when a key it needs is
// missing or of the wrong kind.
std::optional<Report> runFromJson(const JsonValue& object, std::string& problem);
