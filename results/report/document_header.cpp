// The pass reads every byte once, and below the top level looks only for the bytes that open or
// close a string or a container (json_nesting.h, as the fleet's scan does): the runs, which are
// nearly the whole document, go by at the speed of a table look-up, so the pass costs little
// beside the parse that follows it.
#include "results/report/document_header.h"

#include <string>

#include <nlohmann/json.hpp>

#include "results/report/document_members.h"

namespace {

// The header members' keys and values are short; anything longer is none of them.
constexpr std::size_t maxHeaderText = 256;

const std::string notOurs = notABenchlogDocument;
const std::string otherVersion = otherDocumentVersion;
const std::string noRuns = documentWithoutRuns;

// Below the top level, where no member is gathered: the nesting pass alone, back to the top level.
const char* skipNested(HeaderScan& scan, const char* at, const char* end)
{
    at = passNesting(scan.nesting, at, end, 1);
    if (scan.nesting.depth == 1)
        scan.expect = HeaderScan::Expect::Comma;
    return at;
}

bool isHeaderKey(const std::string& key)
{
    return key == member::format || key == member::version || key == member::runs;
}

// A string's text as JSON reads it: only one that holds an escape needs the library.
std::string decodedString(const std::string& raw)
{
    if (raw.find('\\') == std::string::npos)
        return raw;
    try {
        return nlohmann::json::parse("\"" + raw + "\"").get<std::string>();
    } catch (const nlohmann::json::exception&) {
        return raw;  // not valid JSON; the reader says so after
    }
}

void found(HeaderScan& scan, const std::string& problem)
{
    if (scan.problem.empty())
        scan.problem = problem;
}

// The value of a header member: kind is '"' for a string, '[' or '{' for a container, else a
// scalar whose text is scan.text.
void judgeValue(HeaderScan& scan, char kind)
{
    const std::string& key = scan.key;
    if (key == member::format) {
        scan.formatSeen = true;
        if (kind != '"' || scan.overlong || decodedString(scan.text) != documentFormatName)
            found(scan, notOurs);
    } else if (key == member::version) {
        scan.versionSeen = true;
        if (kind != 0 || scan.overlong || scan.text != std::to_string(documentFormatVersion))
            found(scan, otherVersion);
    } else if (key == member::runs) {
        scan.runsSeen = true;
        if (kind != '[')
            found(scan, noRuns);
    }
}

void startCollecting(HeaderScan& scan, bool isString)
{
    scan.collecting = true;
    scan.collectingString = isString;
    scan.overlong = false;
    scan.text.clear();
}

void collect(HeaderScan& scan, char c)
{
    if (scan.text.size() < maxHeaderText)
        scan.text += c;
    else
        scan.overlong = true;
}

// A scalar value at the top level ends at the first byte that is no part of it.
void endScalar(HeaderScan& scan)
{
    if (!scan.collecting || scan.collectingString)
        return;
    scan.collecting = false;
    judgeValue(scan, 0);
}

void endString(HeaderScan& scan)
{
    if (!scan.collecting)
        return;
    scan.collecting = false;
    if (scan.expect == HeaderScan::Expect::Key) {
        scan.key = scan.overlong ? std::string() : decodedString(scan.text);
        scan.expect = HeaderScan::Expect::Colon;
    } else {
        judgeValue(scan, '"');
    }
}

bool wanted(const HeaderScan& scan)
{
    return isHeaderKey(scan.key);
}

// One byte at the top level of the object, or one that opens or closes a container anywhere.
void topLevelByte(HeaderScan& scan, char c)
{
    using Expect = HeaderScan::Expect;
    switch (c) {
    case '"':
        scan.nesting.inString = true;
        if (scan.nesting.depth == 1 && scan.expect == Expect::Key)
            startCollecting(scan, true);
        else if (scan.nesting.depth == 1 && scan.expect == Expect::Value) {
            scan.expect = Expect::Comma;
            if (wanted(scan))
                startCollecting(scan, true);
        }
        return;
    case '{':
    case '[':
        if (scan.nesting.depth == 0 && c != '{')
            scan.notAnObject = true;
        if (scan.nesting.depth == 1 && scan.expect == Expect::Value) {
            scan.expect = Expect::Comma;
            if (wanted(scan))
                judgeValue(scan, c);
        }
        ++scan.nesting.depth;
        return;
    case '}':
    case ']':
        endScalar(scan);
        if (scan.nesting.depth == 0)
            scan.notAnObject = true;
        else if (--scan.nesting.depth == 0)
            scan.finished = true;
        return;
    default:
        break;
    }
    if (scan.nesting.depth != 1)
        return;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        endScalar(scan);
    } else if (c == ':') {
        if (scan.expect == Expect::Colon)
            scan.expect = Expect::Value;
    } else if (c == ',') {
        endScalar(scan);
        scan.expect = Expect::Key;
    } else if (scan.expect == Expect::Value) {
        scan.expect = Expect::Comma;
        if (wanted(scan)) {
            startCollecting(scan, false);
            collect(scan, c);
        }
    } else if (scan.collecting && !scan.collectingString) {
        collect(scan, c);
    }
}

}  // namespace

void scanHeader(HeaderScan& scan, std::string_view bytes)
{
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at < end && !scan.finished && !scan.notAnObject) {
        if (scan.nesting.depth > 1) {
            at = skipNested(scan, at, end);
            continue;
        }
        if (scan.nesting.inString) {
            if (scan.nesting.escaped) {
                scan.nesting.escaped = false;
                if (scan.collecting)
                    collect(scan, *at);
                ++at;
                continue;
            }
            if (!scan.collecting) {
                while (at < end && *at != '"' && *at != '\\')
                    ++at;
                if (at == end)
                    break;
            }
            const char c = *at++;
            if (c == '\\') {
                scan.nesting.escaped = true;
                if (scan.collecting)
                    collect(scan, c);
            } else if (c == '"') {
                scan.nesting.inString = false;
                endString(scan);
            } else {
                collect(scan, c);
            }
            continue;
        }
        topLevelByte(scan, *at++);
    }
}

std::string headerProblem(HeaderScan& scan)
{
    if (!scan.problem.empty())
        return scan.problem;
    // Left to the reader, which says what is wrong with it where it finds it.
    if (!scan.finished || scan.notAnObject)
        return "";
    if (!scan.formatSeen)
        return notOurs;
    if (!scan.runsSeen)
        return noRuns;
    if (!scan.versionSeen)
        return otherVersion;
    return "";
}
