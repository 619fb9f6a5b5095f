// The results file's layout as the fleet reads it, over the pull scanner (json_pull_scanner.h):
// values a fleet keeps are read token by token (the flat statistics entries, the builds' names,
// flags, compilers and paths, the leaves of "machine", each run's build and status); everything
// else is skipped, which is what makes the runs cheap: measured on 1000 files of 50 runs each
// (bench/fleet_scaling), a DOM or SAX parse of the runs costs ten times the rest of the fleet's
// work. simdjson's On-Demand reader, twice as fast on the same files (bench/results_scan_speed.cpp),
// holds a whole document in memory and has no build for Windows in Debian.
#include "results/report/results_file_scan.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "results/report/document_members.h"
#include "results/report/figure_catalogue.h"
#include "results/report/json_pull_scanner.h"

namespace {

// The entry of one figure: a flat object whose nested members, if any, are passed over.
bool readStatistic(JsonPullScanner& scanner, ScannedStatistic& entry)
{
    if (!scanner.expect('{'))
        return false;
    // An empty object is valid: the entry keeps its defaults and no catalogue lookup is made.
    if (scanner.closesAt('}'))
        return true;
    std::string key;
    bool damaged = false;
    do {
        if (!scanner.readString(key, 256) || !scanner.expect(':'))
            return false;
        // Each table pairs a member's name with a pointer to the field that takes it, grouped by
        // how the value is read. A new field of one of these types needs only a row here.
        static const std::pair<const char*, std::string ScannedStatistic::*> texts[] = {
            {member::build, &ScannedStatistic::build},         {member::program, &ScannedStatistic::program},
            {member::figure, &ScannedStatistic::figure},       {member::recordSize, &ScannedStatistic::recordSize},
            {member::unit, &ScannedStatistic::unit},           {member::estimator, &ScannedStatistic::estimator}};
        static const std::pair<const char*, std::optional<double> ScannedStatistic::*> numbers[] = {
            {member::estimate, &ScannedStatistic::estimate},
            {member::ciLow, &ScannedStatistic::ciLow},
            {member::ciHigh, &ScannedStatistic::ciHigh}};
        static const std::pair<const char*, long long ScannedStatistic::*> counts[] = {
            {member::n, &ScannedStatistic::n}, {member::missing, &ScannedStatistic::missing}};
        // Gives the matching row, or the table's end when the key is not in it, so each result
        // must be compared with the end of the table it was looked up in.
        const auto named = [&key](const auto& table) {
            return std::find_if(std::begin(table), std::end(table), [&key](const auto& row) { return key == row.first; });
        };
        bool read = true;
        if (const auto member = named(texts); member != std::end(texts)) {
            read = scanner.readScalarText(entry.*member->second);
        } else if (const auto value = named(numbers); value != std::end(numbers)) {
            read = scanner.readNumber(entry.*value->second);
        } else if (const auto count = named(counts); count != std::end(counts)) {
            std::optional<double> number;
            read = scanner.readNumber(number);
            // The range is tested before the cast because converting a double that does not fit a
            // long long is undefined. A null, a negative number or one from 1e15 up counts as 0,
            // and a fraction is cut off: 12.7 gives 12.
            entry.*count->second = number && *number >= 0 && *number < 1e15 ? static_cast<long long>(*number) : 0;
        } else {
            read = scanner.skipValue();
        }
        if (!read)
            return false;
    } while (scanner.another('}', damaged));
    // Looked up only after the loop, because the lookup needs program, figure, record size and
    // unit together and the members may come in any order. A program that is not ours leaves kind
    // as it was.
    if (const std::optional<Program> program = programNamed(entry.program))
        entry.kind = findFigureKind(*program, entry.figure, entry.recordSize, entry.unit);
    // The loop ends at the closing bracket and at damage alike; only this flag tells them apart.
    return !damaged;
}

// Finds the tally of a build and program pair, or appends an empty one, so the list keeps the
// order of first appearance. The reference points into the vector and must not be used after a
// later call, whose push_back may move the entries.
ScannedRuns& runsOf(std::vector<ScannedRuns>& list, const std::string& build, const std::string& program)
{
    for (ScannedRuns& entry : list)
        if (entry.build == build && entry.program == program)
            return entry;
    ScannedRuns entry;
    entry.build = build;
    entry.program = program;
    list.push_back(entry);
    return list.back();
}

// One run: its build, program, status and file size; its figures are skipped unread.
bool readRun(JsonPullScanner& scanner, ScannedResults& results)
{
    if (!scanner.expect('{'))
        return false;
    std::string build, program, source, fileMb, key;
    // Stays empty when the run has no status or a null one, and such a run is not counted as
    // failed.
    std::optional<double> status;
    bool damaged = false;
    // A run written as {} is not damage: it skips the members and is still counted below, under an
    // empty build and program.
    if (!scanner.closesAt('}')) {
        do {
            if (!scanner.readString(key, 256) || !scanner.expect(':'))
                return false;
            bool read = true;
            if (key == member::build)
                read = scanner.readScalarText(build);
            else if (key == member::program)
                read = scanner.readScalarText(program);
            else if (key == member::source)
                read = scanner.readScalarText(source);
            else if (key == member::fileMb)
                read = scanner.readScalarText(fileMb);
            else if (key == member::status) {
                // A status that is a string, object or array is no exit number, so it is passed
                // over and counted as a failure through the nonzero 1. nextNonSpace consumes only
                // blanks, so asking repeatedly sees the same character.
                if (scanner.nextNonSpace() == '"' || scanner.nextNonSpace() == '{' || scanner.nextNonSpace() == '[') {
                    status = 1;
                    read = scanner.skipValue();
                } else
                    read = scanner.readNumber(status);
            } else
                read = scanner.skipValue();
            if (!read)
                return false;
        } while (scanner.another('}', damaged));
        if (damaged)
            return false;
    }
    // The source stands in for a missing build name. This waits until the whole object is read,
    // since source may come before or after build.
    if (build.empty())
        build = source;
    // The limit holds back only a new pair: once the list is full, runs of pairs already in it are
    // still tallied. The size is tested first, so the extra search is made only at the limit.
    if (results.runs.size() >= maxScannedEntries && std::none_of(results.runs.begin(), results.runs.end(), [&](const ScannedRuns& entry) {
            return entry.build == build && entry.program == program;
        }))
        return scanner.fail("more than " + std::to_string(maxScannedEntries) + " builds");
    ScannedRuns& entry = runsOf(results.runs, build, program);
    ++entry.runs;
    if (status && *status != 0)
        ++entry.failed;
    if (!fileMb.empty()) {
        // Commas around both the list and the size make the search match whole entries: with
        // "64,128" kept, ",12," is not found in ",64,128," and so 12 is added, while a second 64
        // is not. The length is tested before appending, so the last size added may carry the list
        // past 256 characters.
        const std::string joined = "," + entry.fileMb + ",";
        if (entry.fileMb.empty())
            entry.fileMb = fileMb;
        else if (joined.find("," + fileMb + ",") == std::string::npos && entry.fileMb.size() < 256)
            entry.fileMb += "," + fileMb;
    }
    return true;
}

// Walks the brackets and commas and leaves each element to readElement, which must consume exactly
// one value, as the next thing read is the comma or the closing bracket. An empty array never
// calls it, and an element's failure ends the walk at once.
bool readArray(JsonPullScanner& scanner, const std::function<bool()>& readElement)
{
    if (!scanner.expect('['))
        return false;
    if (scanner.closesAt(']'))
        return true;
    bool damaged = false;
    do {
        if (!readElement())
            return false;
    } while (scanner.another(']', damaged));
    return !damaged;
}

// The leaves of a value at path, depth levels down.
bool readFacts(JsonPullScanner& scanner, const std::string& path, int depth, bool inArray, std::vector<ScannedFact>& facts)
{
    // The outermost value is at depth 0, so a value at depth maxMachineDepth is still read and the
    // next level is refused. This also bounds the recursion, however deep the input nests.
    if (depth > maxMachineDepth)
        return scanner.fail("\"machine\" nested deeper than " + std::to_string(maxMachineDepth) + " levels");
    // Only looked at, not consumed: the branches for objects and arrays step over the bracket
    // themselves, while readString and readWord need the value from its first character.
    const int c = scanner.nextNonSpace();
    // The outermost path is empty and takes no dot. For {"cpu":{"cores":[4,8]}} the facts are
    // cpu.cores.0 with 4 and cpu.cores.1 with 8.
    const std::string prefix = path.empty() ? path : path + ".";
    if (c == '{') {
        scanner.advance();
        if (scanner.closesAt('}'))
            return true;
        std::string key;
        bool damaged = false;
        do {
            if (!scanner.readString(key, 256) || !scanner.expect(':') ||
                !readFacts(scanner, prefix + key, depth + 1, inArray, facts))
                return false;
        } while (scanner.another('}', damaged));
        return !damaged;
    }
    if (c == '[') {
        scanner.advance();
        if (scanner.closesAt(']'))
            return true;
        bool damaged = false;
        int index = 0;
        do {
            // inArray is true from here down, also for the members of objects inside the array.
            // The index advances for nulls too, so [null,5] yields one fact, with index 1.
            if (!readFacts(scanner, prefix + std::to_string(index++), depth + 1, true, facts))
                return false;
        } while (scanner.another(']', damaged));
        return !damaged;
    }
    // Tested before the leaf is read, so once the list is full even a null, which would add
    // nothing, is refused.
    if (facts.size() >= maxMachineFacts)
        return scanner.fail("\"machine\" holds more than " + std::to_string(maxMachineFacts) + " facts");
    ScannedFact fact;
    fact.path = path;
    fact.inArray = inArray;
    if (c == '"') {
        fact.isString = true;
        if (!scanner.readString(fact.value))
            return false;
    } else {
        if (!scanner.readWord(fact.value))
            return false;
        // A null is valid but leaves no fact, so a reader of the list cannot tell it from an
        // absent member.
        if (fact.value == "null")
            return true;
        if (fact.value != "true" && fact.value != "false") {
            // Whatever is not null, true or false must be a JSON number; fact.value keeps its text
            // as written beside the parsed number.
            if (!jsonNumberWord(fact.value, fact.number))
                return scanner.fail("'" + fact.value + "' is not a number");
            fact.isNumber = true;
        }
    }
    facts.push_back(std::move(fact));
    return true;
}

// Each build's name and flags; its other members are passed over.
bool readBuild(JsonPullScanner& scanner, std::vector<BuildFlags>& builds)
{
    // readArray calls this only when an element is there, so a list of exactly maxScannedEntries
    // builds passes and one more is refused.
    if (builds.size() >= maxScannedEntries)
        return scanner.fail("more than " + std::to_string(maxScannedEntries) + " builds");
    if (!scanner.expect('{'))
        return false;
    BuildFlags entry;
    if (!scanner.closesAt('}')) {
        std::string key;
        bool damaged = false;
        do {
            if (!scanner.readString(key, 256) || !scanner.expect(':'))
                return false;
            // Only the chosen branch of the conditional runs, so the member's value is consumed
            // exactly once, by a read or by the skip.
            const bool read = key == member::build      ? scanner.readScalarText(entry.build)
                              : key == member::flags    ? scanner.readScalarText(entry.flags)
                              : key == member::compiler ? scanner.readScalarText(entry.compiler)
                              : key == member::path     ? scanner.readScalarText(entry.path)
                                                        : scanner.skipValue();
            if (!read)
                return false;
        } while (scanner.another('}', damaged));
        if (damaged)
            return false;
    }
    // Added only once its object has been read to the end, so a damaged build leaves no partial
    // entry.
    builds.push_back(std::move(entry));
    return true;
}

}  // namespace

bool scanResultsFile(std::FILE* file, ScannedResults& results, std::string& problem)
{
    JsonPullScanner scanner(file);
    // Starts from empty results, so an object used for an earlier file carries nothing over. When
    // the scan fails, results may hold what was read up to that point.
    results = ScannedResults{};
    // A byte-order mark, as the other readers allow.
    if (scanner.peek() == 0xef) {
        const char mark[] = "\xef\xbb\xbf";
        for (int i = 0; i < 3; ++i) {
            // The cast is needed where char is signed: peek gives 0 to 255, and a plain '\xef'
            // would compare as a negative number.
            if (scanner.peek() != static_cast<unsigned char>(mark[i])) {
                problem = "not a benchlog document";
                return false;
            }
            scanner.advance();
        }
    }
    if (scanner.nextNonSpace() != '{') {
        // The scanner's own problem comes first, as it is the most exact; then a file with nothing
        // but blanks is "empty", and anything else at hand is some other kind of file.
        problem = !scanner.problem.empty() ? scanner.problem : scanner.peek() < 0 ? "empty" : "not a benchlog document";
        return false;
    }
    scanner.advance();
    std::string key;
    std::string format;
    std::optional<double> version;
    bool damaged = false;
    bool read = true;
    if (!scanner.closesAt('}')) {
        do {
            if (!scanner.readString(key, 256) || !scanner.expect(':')) {
                read = false;
                break;
            }
            if (key == member::format)
                read = scanner.readScalarText(format);
            else if (key == member::version)
                read = scanner.readNumber(version);
            else if (key == member::generator)
                read = scanner.readScalarText(results.generator);
            else if (key == member::started)
                read = scanner.readScalarText(results.started);
            else if (key == member::interrupted) {
                std::string word;
                read = scanner.readScalarText(word);
                // Taken as text, so a value other than true, such as false, null or a number,
                // reads as not interrupted.
                results.interrupted = word == "true";
            } else if (key == member::machine) {
                // Emptied first, so that if the member is repeated the later one replaces the
                // earlier instead of adding to it; builds does the same.
                results.machine.clear();
                read = readFacts(scanner, "", 0, false, results.machine);
            } else if (key == member::builds) {
                results.builds.clear();
                read = readArray(scanner, [&] { return readBuild(scanner, results.builds); });
            }
            else if (key == member::statistics) {
                // Set by the member's presence, not by its content, so an empty statistics array
                // still passes the check at the end.
                results.hasStatistics = true;
                read = readArray(scanner, [&] {
                    if (results.statistics.size() >= maxScannedEntries)
                        return scanner.fail("more than " + std::to_string(maxScannedEntries) + " statistics");
                    // The entry is appended first and filled in place through back(), after the
                    // limit has been tested.
                    results.statistics.emplace_back();
                    return readStatistic(scanner, results.statistics.back());
                });
            } else if (key == member::runs)
                read = readArray(scanner, [&] { return readRun(scanner, results); });
            else
                read = scanner.skipValue();
            if (!read)
                break;
        } while (scanner.another('}', damaged));
    }
    if (!read || damaged) {
        // A failure that left no text of its own is reported simply as "damaged".
        problem = scanner.problem.empty() ? "damaged" : scanner.problem;
        return false;
    }
    if (scanner.nextNonSpace() >= 0) {
        problem = "more after the document's end";
        return false;
    }
    // Format and version are judged only here because members may come in any order. A file of
    // another kind whose JSON is damaged is therefore reported as damaged, not as a foreign
    // document.
    if (format != documentFormatName) {
        problem = "not a benchlog document";
        return false;
    }
    // A missing or null version leaves the optional empty and is refused like a different number.
    if (!version || *version != documentFormatVersion) {
        problem = "a benchlog document of another version";
        return false;
    }
    if (!results.hasStatistics) {
        problem = "holds no statistics: not a results file of benchlog run";
        return false;
    }
    return true;
}
