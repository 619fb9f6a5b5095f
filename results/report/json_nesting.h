// Where a JSON value's nesting ends, found by its quotes, backslashes and brackets alone: the one
// loop with which both the first pass over a document (document_header.cpp) and the fleet's scan
// (json_pull_scanner.cpp) step over runs, nearly all of a document's bytes. It builds nothing
// and checks nothing: which bracket closes which is left to the reader that comes after.
#pragma once

struct JsonNesting {
    long long depth = 0;    // containers open
    bool inString = false;
    bool escaped = false;   // the last byte was a backslash in a string
};

// Passes over the bytes from at to end, and returns the byte after the one that closed a
// container with depth falling to until; or end when the bytes ran out first, the state kept for
// the next bytes. depth == until afterwards tells the two apart.
const char* passNesting(JsonNesting& nesting, const char* at, const char* end, long long until);
