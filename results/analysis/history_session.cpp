// The store keeps each session's figures as run summarised them (its estimate, interval and
// estimator), so a series reads without reading any run again; the file's bytes are kept too, so
// a later benchlog can judge the runs again by its own rules.
#include "results/analysis/history_session.h"

#include "results/analysis/fleet_nodes.h"
#include "results/report/document_reader.h"
#include "results/report/utf8_text.h"

namespace {

std::string known(const std::string& text)
{
    return text.empty() ? std::string("unknown") : text;
}

std::string machineJson(const std::vector<ScannedFact>& facts)
{
    JsonValue object = JsonValue::object();
    for (const ScannedFact& fact : facts) {
        if (fact.isString)
            object[fact.path] = fact.value;
        else if (fact.isNumber)
            object[fact.path] = fact.number;
        else if (fact.value == "true" || fact.value == "false")
            object[fact.path] = fact.value == "true";
        else
            object[fact.path] = fact.value;
    }
    return object.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}

}  // namespace

std::string machineClassText(const ScannedResults& results)
{
    const FleetNode node = fleetNodeFrom("", results);
    const MachineClassFacts& facts = node.machineClass;
    return known(facts.processor) + ", " + known(facts.logicalProcessors) + " logical processors, " +
           known(facts.memory) + " memory, caches " + known(facts.caches) + ", file system " + known(facts.fileSystem);
}

StoredSession storedSessionFrom(const std::string& name, std::string bytes, const ScannedResults& results,
                                const std::string& contentHash)
{
    StoredSession session;
    session.contentHash = contentHash;
    session.started = results.started;
    session.addedFrom = utf8Text(name);
    session.machineClass = machineClassText(results);
    const FleetNode node = fleetNodeFrom(name, results);
    session.node = node.name;
    session.host = node.host;
    session.generator = results.generator;
    session.interrupted = results.interrupted;
    session.machineJson = machineJson(results.machine);
    for (const ScannedRuns& runs : results.runs) {
        StoredBuild build{runs.build, runs.program, "", runs.fileMb, runs.runs, runs.failed};
        for (const BuildFlags& flags : results.builds)
            if (flags.build == runs.build)
                build.flags = flags.flags;
        session.builds.push_back(std::move(build));
    }
    for (const ScannedStatistic& statistic : results.statistics) {
        StoredFigure figure;
        figure.program = statistic.program;
        figure.build = statistic.build;
        for (const ScannedRuns& runs : results.runs)
            if (runs.build == statistic.build && runs.program == statistic.program)
                figure.fileMb = runs.fileMb;
        figure.figure = statistic.figure;
        figure.recordSize = statistic.recordSize;
        figure.unit = statistic.unit;
        figure.higherIsBetter = statistic.kind != nullptr ? !statistic.kind->lowerIsBetter : statistic.unit != "s";
        figure.estimator = statistic.estimator;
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
