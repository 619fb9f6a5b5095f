// Builds the results document. The "runs" are written as benchlog json writes them, so csv, json
// and compare read a results file like any other; a failed run carries "status" and "message"
// and no figures, which those readers skip.
#include "results/run/results_file.h"

#include "program_build_flags_generated.h"
#include "results/benchlog_version.h"
#include "results/formats/json.h"
#include "results/analysis/regime.h"

namespace {

using nlohmann::json;

json numberOrNull(long long value)
{
    return value < 0 ? json(nullptr) : json(value);
}

json textOrNull(const std::string& text)
{
    return text.empty() ? json(nullptr) : json(text);
}

json machineJson(const RunContext& context)
{
    const MachineFacts& machine = context.machine;
    json caches = json::array();
    for (const CacheLevel& cache : machine.caches)
        caches.push_back({{"level", cache.level}, {"type", cache.type}, {"bytes", numberOrNull(cache.bytes)}});
    return {
        {"host", machine.hostName},
        {"operating_system", machine.operatingSystem},
        {"kernel", textOrNull(machine.kernel)},
        {"processor", textOrNull(machine.processorModel)},
        {"logical_processors", numberOrNull(machine.logicalProcessors)},
        {"memory_bytes", numberOrNull(machine.memoryBytes)},
        {"available_memory_bytes", numberOrNull(machine.availableMemoryBytes)},
        {"caches", caches},
        {"clock_source", textOrNull(machine.clockSource)},
        {"drive",
         {{"directory", textOrNull(context.drive.directory)},
          {"file_system", textOrNull(context.drive.fileSystem)},
          {"device", textOrNull(context.drive.device)},
          {"free_bytes", numberOrNull(context.drive.freeBytes)}}},
    };
}

std::string flagsOf(const std::string& buildName)
{
    for (const ProgramBuildFlags& row : programBuildFlagRows)
        if (buildName == row.buildName)
            return row.flags;
    return "";
}

json buildsJson(const std::vector<PlannedBuild>& builds)
{
    json list = json::array();
    for (const PlannedBuild& build : builds) {
        const std::string flags = flagsOf(build.buildName);
        list.push_back({{"build", build.buildName},
                        {"program", build.program},
                        {"path", build.path},
                        {"compiler", flags.empty() ? json(nullptr) : json(programCompiler)},
                        {"flags", flags.empty() ? json(nullptr) : json(flags)}});
    }
    return list;
}

json attemptJson(const RunAttempt& attempt, const std::vector<PlannedBuild>& builds)
{
    const PlannedBuild& build = builds[static_cast<std::size_t>(attempt.build)];
    json object;
    if (attempt.record) {
        object = runToJson(*attempt.record);
    } else {
        object = {{"program", build.program}, {"source", build.buildName}, {"figures", json::array()}};
    }
    const ChildEnding& ending = attempt.ending;
    // A failed run always has a status other than 0: a program ended by a signal, or that
    // exited with 0 but printed no report, counts as status 1 here.
    object["status"] = attempt.failure.empty() ? 0 : ending.exitStatus > 0 ? ending.exitStatus : 1;
    object["message"] = textOrNull(attempt.failure);
    object["build"] = build.buildName;
    object["repetition"] = attempt.repetition;
    object["exit_status"] = ending.started && ending.signalNumber == 0 ? json(ending.exitStatus) : json(nullptr);
    object["signal"] = ending.signalNumber != 0 ? json(ending.signalNumber) : json(nullptr);
    object["block_inputs"] = numberOrNull(ending.blockInputs);
    object["block_outputs"] = numberOrNull(ending.blockOutputs);
    object["user_seconds"] = ending.userSeconds;
    object["system_seconds"] = ending.systemSeconds;
    object["wall_seconds"] = attempt.wallSeconds;
    return object;
}

json statisticsJson(const std::vector<FigureSummary>& figures)
{
    json list = json::array();
    for (const FigureSummary& figure : figures) {
        json object = {{"build", figure.build},
                       {"program", figure.program},
                       {"figure", figure.figure},
                       {"record_size", figure.recordSize.empty() ? json(nullptr) : json(std::stoi(figure.recordSize))},
                       {"unit", figure.unit},
                       {"n", figure.n},
                       {"missing", figure.missing},
                       {"regime", textOrNull(figure.regime)}};
        if (figure.n > 0) {
            object["median"] = figure.median;
            object["minimum"] = figure.minimum;
            object["maximum"] = figure.maximum;
            object["lower_quartile"] = figure.lowerQuartile;
            object["upper_quartile"] = figure.upperQuartile;
        }
        list.push_back(object);
    }
    return list;
}

}  // namespace

json runDocument(const RunContext& context, const std::vector<PlannedBuild>& builds,
                 const std::vector<RunAttempt>& attempts, const std::vector<FigureSummary>& figures)
{
    json runs = json::array();
    for (const RunAttempt& attempt : attempts)
        runs.push_back(attemptJson(attempt, builds));
    return {
        {"format", jsonFormatName},
        {"version", jsonFormatVersion},
        {"generator", "benchlog run"},
        {"suite_version", suiteVersion},
        {"started", context.startedAt},
        {"repeat", context.repeat},
        {"interrupted", context.interrupted},
        {"machine", machineJson(context)},
        {"builds", buildsJson(builds)},
        {"regimes",
         {{"orvane", textOrNull(context.diskRegime)},
          {"veskar_memory", textOrNull(context.arrayRegime)},
          {"veskar_processor", coreRegime},
          {"below_resolution", belowResolutionAdvice}}},
        {"runs", runs},
        {"statistics", statisticsJson(figures)},
    };
}
