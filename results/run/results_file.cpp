// Builds the results document. The "runs" are written as benchlog json writes them, so csv, json
// and compare read a results file like any other; a failed run carries "status" and "message"
// and no figures, which those readers skip.
#include "results/run/results_file.h"

#include "program_build_flags_generated.h"
#include "results/benchlog_version.h"
#include "results/formats/json.h"
#include "results/report/document_members.h"
#include "results/analysis/regime.h"
#include "results/run/summary_table.h"

namespace {

using json = JsonValue;

// Which node of a cluster the run was: null for a run no scheduler started.
json schedulerJson(const SchedulerFacts& scheduler)
{
    if (scheduler.system.empty())
        return nullptr;
    return {{"system", scheduler.system},
            {"node", jsonTextOrNull(scheduler.node)},
            {"job_id", jsonTextOrNull(scheduler.jobId)},
            {"cluster", jsonTextOrNull(scheduler.cluster)},
            {"job_nodelist", jsonTextOrNull(scheduler.jobNodeList)}};
}

json numberOrNull(double value)
{
    return value >= 0 ? json(value) : json(nullptr);
}

json sampleJson(const ContentionSample& sample)
{
    if (sample.uptimeSeconds < 0 && sample.loadAverage < 0 && sample.stealSeconds < 0)
        return nullptr;
    return {{"uptime_seconds", numberOrNull(sample.uptimeSeconds)},
            {"load_average", numberOrNull(sample.loadAverage)},
            {"steal_seconds", numberOrNull(sample.stealSeconds)}};
}

// What bore on contention over the session: null where it was not asked (a fake system), each
// part null where the system does not show it (Windows has no load average).
json contentionJson(const std::optional<ContentionFacts>& contention)
{
    if (!contention)
        return nullptr;
    json busy = nullptr;
    if (contention->processesVisible) {
        busy = json::array();
        for (const BusyProcess& process : contention->busy)
            busy.push_back({{"pid", process.pid},
                            {"name", process.name},
                            {"cpus_allowed", jsonTextOrNull(process.allowedProcessors)},
                            {"cpu_share", process.processorShare}});
    }
    return {{"cpus_allowed", jsonTextOrNull(contention->allowedProcessors)},
            {"cpus_allowed_count", jsonCountOrNull(contention->allowedProcessorCount)},
            {"before", sampleJson(contention->before)},
            {"after", sampleJson(contention->after)},
            {"busy_processes", busy}};
}

json machineJson(const RunContext& context)
{
    const MachineFacts& machine = context.machine;
    json caches = json::array();
    for (const CacheLevel& cache : machine.caches)
        caches.push_back({{"level", cache.level}, {"type", cache.type}, {"bytes", jsonCountOrNull(cache.bytes)}});
    return {
        {member::host, machine.hostName},
        {"operating_system", machine.operatingSystem},
        {"kernel", jsonTextOrNull(machine.kernel)},
        {"processor", jsonTextOrNull(machine.processorModel)},
        {"logical_processors", jsonCountOrNull(machine.logicalProcessors)},
        {"memory_bytes", jsonCountOrNull(machine.memoryBytes)},
        {"available_memory_bytes", jsonCountOrNull(machine.availableMemoryBytes)},
        {"caches", caches},
        {"clock_source", jsonTextOrNull(machine.clockSource)},
        {"scheduler", schedulerJson(machine.scheduler)},
        {"drive",
         {{"directory", jsonTextOrNull(context.drive.directory)},
          {"file_system", jsonTextOrNull(context.drive.fileSystem)},
          {"device", jsonTextOrNull(context.drive.device)},
          {"free_bytes", jsonCountOrNull(context.drive.freeBytes)},
          {"mount_options", jsonTextOrNull(context.drive.mountOptions)},
          {"synchronous_writes",
           context.drive.synchronousWrites ? json(*context.drive.synchronousWrites) : json(nullptr)}}},
        {"contention", contentionJson(context.contention)},
    };
}

std::string flagsOf(const std::string& buildName)
{
    for (const ProgramBuildFlags& row : programBuildFlagRows)
        if (buildName == row.buildName)
            return row.flags;
    return "";
}

// Per source file, the flags it adds to its build's; none for a build this tree did not make.
json sourceFlagsOf(const std::string& buildName, bool known)
{
    if (!known)
        return nullptr;
    json files = json::object();
    for (const SourceBuildFlags& row : sourceBuildFlagRows)
        if (row.buildName != nullptr && buildName == row.buildName)
            files[row.source] = row.flags;
    return files;
}

json buildsJson(const std::vector<PlannedBuild>& builds)
{
    json list = json::array();
    for (const PlannedBuild& build : builds) {
        const std::string flags = flagsOf(build.buildName);
        list.push_back({{member::build, build.buildName},
                        {member::program, std::string(programName(build.program))},
                        {member::path, build.path},
                        {member::compiler, flags.empty() ? json(nullptr) : json(programCompiler)},
                        {member::flags, flags.empty() ? json(nullptr) : json(flags)},
                        {"source_flags", sourceFlagsOf(build.buildName, !flags.empty())}});
    }
    return list;
}

json attemptJson(const RunAttempt& attempt, const std::vector<PlannedBuild>& builds)
{
    const PlannedBuild& build = builds[static_cast<std::size_t>(attempt.build)];
    json object;
    if (attempt.record) {
        // The build goes after the run's own members, as it always has, not where runToJson
        // would put a build it finds.
        Report stored = *attempt.record;
        stored.build.clear();
        object = runToJson(stored);
    } else {
        object = {{member::program, std::string(programName(build.program))}, {member::source, build.buildName},
                  {member::figures, json::array()}};
    }
    const ChildEnding& ending = attempt.ending;
    // A failed run always has a status other than 0: a program ended by a signal, or that
    // exited with 0 but printed no report, counts as status 1 here.
    object[member::status] = attempt.failure.empty() ? 0 : ending.exitStatus > 0 ? ending.exitStatus : 1;
    object[member::message] = jsonTextOrNull(attempt.failure);
    object[member::build] = build.buildName;
    object[member::repetition] = attempt.repetition;
    object["exit_status"] = ending.started && ending.signalNumber == 0 ? json(ending.exitStatus) : json(nullptr);
    object["signal"] = ending.signalNumber != 0 ? json(ending.signalNumber) : json(nullptr);
    object["block_inputs"] = jsonCountOrNull(ending.blockInputs);
    object["block_outputs"] = jsonCountOrNull(ending.blockOutputs);
    object["user_seconds"] = ending.userSeconds;
    object["system_seconds"] = ending.systemSeconds;
    object["wall_seconds"] = attempt.wallSeconds;
    return object;
}

json statisticsJson(const std::vector<FigureSummary>& figures, const std::vector<FigureEstimate>& estimates)
{
    json list = json::array();
    for (const FigureSummary& figure : figures) {
        json object = {{member::build, figure.build},
                       {member::program, figure.program},
                       {member::figure, figure.figure},
                       {member::recordSize, figure.recordSize.empty() ? json(nullptr) : json(std::stoi(figure.recordSize))},
                       {member::unit, figure.unit},
                       {member::n, figure.n},
                       {member::missing, figure.missing},
                       {"regime", jsonTextOrNull(figure.regime)}};
        if (figure.n > 0) {
            object["median"] = figure.median;
            object["minimum"] = figure.minimum;
            object["maximum"] = figure.maximum;
            object["lower_quartile"] = figure.lowerQuartile;
            object["upper_quartile"] = figure.upperQuartile;
        }
        if (const FigureEstimate* entry =
                findEstimate(estimates, figure.build, figure.kind)) {
            const Estimate& value = *entry->value;
            // A bound's limits are all the runs tell: no figure between them is an estimate.
            object[member::estimate] = value.estimator == Estimator::Bound ? json(nullptr) : jsonFiniteOrNull(value.estimate);
            // An end of an interval that reaches no limit (a rate of a span that may be 0 s) is null.
            object[member::ciLow] = jsonFiniteOrNull(value.ciLow);
            object[member::ciHigh] = jsonFiniteOrNull(value.ciHigh);
            object[member::estimator] = std::string(estimatorName(value.estimator));
            object["ticks_per_run"] = jsonFiniteOrNull(value.ticksPerRun);
            object["heavy_tail"] = value.heavyTail;
            object["equal_readings"] = value.equalReadings;
            // n counts the printed values; a rate's estimate also counts the runs that printed n/a.
            object[member::estimateRuns] = value.runs;
        }
        list.push_back(object);
    }
    return list;
}

// The words a reader of the file meets for what ended a --precision run.
const char* stoppedName(StopReason reason)
{
    switch (reason) {
    case StopReason::Reached:
        return "reached";
    case StopReason::TimeAllowed:
        return "time";
    case StopReason::MostRounds:
        return "rounds";
    case StopReason::NoReport:
        return "no_report";
    case StopReason::Interrupted:
        return "interrupted";
    case StopReason::None:
    case StopReason::Repeat:
        break;
    }
    return "rounds";
}

json precisionJson(const std::optional<PrecisionRecord>& precision)
{
    if (!precision)
        return nullptr;
    return {{"target_percent", precision->targetPercent},
            {"max_seconds", precision->maxSeconds},
            {"rounds", precision->rounds},
            {"reached", precision->reached},
            {"stopped", stoppedName(precision->stopped)}};
}

}  // namespace

json runDocument(const RunContext& context, const std::vector<PlannedBuild>& builds,
                 const std::vector<RunAttempt>& attempts, const std::vector<FigureSummary>& figures,
                 const std::vector<FigureEstimate>& estimates)
{
    json runs = json::array();
    for (const RunAttempt& attempt : attempts)
        runs.push_back(attemptJson(attempt, builds));
    return {
        {member::format, documentFormatName},
        {member::version, documentFormatVersion},
        {member::generator, "benchlog run"},
        {member::suiteVersion, suiteVersion},
        {member::started, context.startedAt},
        {member::repeat, context.repeat},
        {member::precision, precisionJson(context.precision)},
        {member::interrupted, context.interrupted},
        {member::machine, machineJson(context)},
        {member::builds, buildsJson(builds)},
        {member::regimes,
         {{member::diskRegime, jsonTextOrNull(context.diskRegime)},
          {member::arrayRegime, jsonTextOrNull(context.arrayRegime)},
          {"veskar_processor", coreRegime},
          {"below_resolution", resolutionAdvice(context.size)}}},
        {member::runs, runs},
        {member::statistics, statisticsJson(figures, estimates)},
    };
}

namespace {

void makeUtf8(json& value)
{
    if (value.is_string()) {
        value = utf8Text(value.get<std::string>());
    } else if (value.is_structured()) {
        for (json& element : value)
            makeUtf8(element);
    }
}

}  // namespace

std::string resultsText(const JsonValue& document)
{
    json safe = document;
    makeUtf8(safe);
    return safe.dump(1) + "\n";
}
