// The store keeps each session's figures as run summarised them (its estimate, interval and
// estimator), so a series reads without reading any run again; the file's bytes are kept too, so
// a later benchlog can judge the runs again by its own rules.
#include "results/analysis/history_session.h"

#include "results/analysis/fleet_nodes.h"
#include "results/report/document_reader.h"
#include "results/report/utf8_text.h"

namespace {

// Text as both databases hold it: UTF-8 (PostgreSQL refuses anything else), and no NUL, which
// PostgreSQL's text cannot hold and a JSON string may escape as \u0000.
std::string storable(const std::string& text)
{
    // A zero byte cannot occur inside a multi-byte UTF-8 sequence, so testing byte by byte once
    // utf8Text has run never splits a character. Each NUL becomes the three bytes of U+FFFD.
    std::string out;
    for (const char c : utf8Text(text)) {
        if (c == '\0')
            out += "\xEF\xBF\xBD";
        else
            out += c;
    }
    return out;
}

// An absent fact still gets a word, so the class text keeps its shape and two machines that lack
// the same fact can still read alike.
std::string known(const std::string& text)
{
    return text.empty() ? std::string("unknown") : text;
}

// One flat object keyed by the fact's path; a path that comes twice keeps its last value. The
// string test comes first, so a quoted "true" stays a string and only a bare one becomes a
// boolean. With no facts the result is "{}".
std::string machineJson(const std::vector<ScannedFact>& facts)
{
    JsonValue object = JsonValue::object();
    for (const ScannedFact& fact : facts) {
        if (fact.isString)
            object[storable(fact.path)] = storable(fact.value);
        else if (fact.isNumber)
            object[storable(fact.path)] = fact.number;
        else if (fact.value == "true" || fact.value == "false")
            object[storable(fact.path)] = fact.value == "true";
        else
            object[storable(fact.path)] = storable(fact.value);
    }
    // The replace handler keeps dump from throwing on bytes that are not UTF-8.
    return object.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}

}  // namespace

std::string machineClassText(const ScannedResults& results)
{
    // Only the node's machineClass is read here, so an empty name will do.
    const FleetNode node = fleetNodeFrom("", results);
    const MachineClassFacts& facts = node.machineClass;
    return storable(known(facts.processor) + ", " + known(facts.logicalProcessors) + " logical processors, " +
                    known(facts.memory) + " memory, caches " + known(facts.caches) + ", file system " +
                    known(facts.fileSystem));
}

StoredSession storedSessionFrom(const std::string& name, std::string bytes, const ScannedResults& results,
                                const std::string& contentHash)
{
    // contentHash is stored as handed in, not computed from bytes, so the caller must pass the
    // hash of these same bytes.
    StoredSession session;
    session.contentHash = contentHash;
    session.started = storable(results.started);
    session.addedFrom = storable(name);
    session.machineClass = machineClassText(results);
    const FleetNode node = fleetNodeFrom(name, results);
    session.node = storable(node.name);
    session.host = storable(node.host);
    session.generator = storable(results.generator);
    session.interrupted = results.interrupted;
    session.machineJson = machineJson(results.machine);
    for (const ScannedRuns& runs : results.runs) {
        StoredBuild build{storable(runs.build), storable(runs.program), "", storable(runs.fileMb), runs.runs,
                          runs.failed};
        // Names are compared as scanned, before storable changes them. Flags stay empty when no
        // entry names the build, and the last entry wins when several do.
        for (const BuildFlags& flags : results.builds)
            if (flags.build == runs.build)
                build.flags = storable(flags.flags);
        session.builds.push_back(std::move(build));
    }
    for (const ScannedStatistic& statistic : results.statistics) {
        StoredFigure figure;
        figure.program = storable(statistic.program);
        figure.build = storable(statistic.build);
        // The file size is recorded with the runs, not with the statistic, so it is looked up by
        // build and program together; with no match fileMb keeps its default.
        for (const ScannedRuns& runs : results.runs)
            if (runs.build == statistic.build && runs.program == statistic.program)
                figure.fileMb = storable(runs.fileMb);
        figure.figure = storable(statistic.figure);
        figure.recordSize = storable(statistic.recordSize);
        figure.unit = storable(statistic.unit);
        figure.estimator = storable(statistic.estimator);
        // A figure of a known kind is better higher unless it is in seconds. Without a kind the
        // unit decides: "s" is better lower, "MB/s" better higher.
        figure.higherIsBetter = statistic.kind != nullptr ? !statistic.kind->isSeconds : statistic.unit != "s";
        figure.estimate = statistic.estimate;
        figure.low = statistic.ciLow;
        figure.high = statistic.ciHigh;
        figure.runs = statistic.n;
        figure.missing = statistic.missing;
        session.figures.push_back(std::move(figure));
    }
    session.resultsFile = std::move(bytes);
    return session;
}
