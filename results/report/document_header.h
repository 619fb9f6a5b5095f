// A first, cheap pass over a benchlog document that judges its own members ("format",
// "version", "runs") wherever they stand, before any run is read: a document whose "version"
// comes after its runs, or that says "format" twice, is refused before a single row goes out.
// It follows only the nesting and the strings; the JSON itself is checked by the reader after.
#pragma once

#include <string>
#include <string_view>

#include "results/report/json_nesting.h"

struct HeaderScan {
    // What the bytes so far come to.
    JsonNesting nesting;
    bool finished = false;       // the top-level object has closed
    bool notAnObject = false;    // the document is no object at all
    // The top-level member being read: its key, then (for one of the three) its value.
    enum class Expect { Key, Colon, Value, Comma } expect = Expect::Key;
    bool collecting = false;     // gathering a key or a scalar value into text
    bool collectingString = false;
    bool overlong = false;       // more than any header member's key or value can be
    std::string text;
    std::string key;             // the key whose value comes next
    // What was found.
    bool formatSeen = false;
    bool versionSeen = false;
    bool runsSeen = false;
    std::string problem;         // the first member that makes it no document benchlog reads
};

// What the readers say of bytes that are no document they read, wherever they find out: this
// first pass, or the reader, where the first pass could not look ahead.
inline constexpr char notABenchlogDocument[] = "not a benchlog document (no \"format\": \"benchlog\")";
inline constexpr char otherDocumentVersion[] = "a benchlog document of a version this benchlog does not read";
inline constexpr char documentWithoutRuns[] = "a benchlog document without a \"runs\" array";
inline constexpr char documentUnreadable[] = "cannot be read to its end";

// Takes the next bytes of the document.
void scanHeader(HeaderScan& scan, std::string_view bytes);

// After the last bytes: the reason the document is not read, or "" when it may be. A member
// missing counts only when the document was seen to its end; a document cut short is read as
// far as it goes, as before.
std::string headerProblem(HeaderScan& scan);
