// How fast the fleet's results-file scan reads, beside simdjson's On-Demand API reading the same
// members into the same records: each reader over every file named, on one thread, best of
// three, in seconds and MB/s of file, with a check that both kept the same statistics. The
// fleet command itself is timed end to end by bench/fleet_scaling; this isolates the reading.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <simdjson.h>

#include "results/report/results_file_scan.h"

namespace {

namespace od = simdjson::ondemand;

// A raw token as written: simdjson's runs to the next token, white space and all.
std::string trimmed(std::string text)
{
    // The empty test must come first, since back() on an empty string is undefined.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t'))
        text.pop_back();
    return text;
}

// The leaves of machine, as the scanner keeps them.
void factsOf(od::value value, const std::string& path, bool inArray, std::vector<ScannedFact>& facts)
{
    // The outermost call passes an empty path, so top-level names get no leading dot. A machine of
    // {"cpu":{"cores":[8,4]}} yields cpu.cores.0 = 8 and cpu.cores.1 = 4.
    const std::string prefix = path.empty() ? path : path + ".";
    switch (value.type().value()) {
    case od::json_type::object:
        for (auto field : value.get_object()) {
            const std::string key(field.unescaped_key().value());
            factsOf(field.value(), prefix + key, inArray, facts);
        }
        return;
    case od::json_type::array: {
        // Elements are named by their position. inArray turns true here and the object case passes
        // it on, so a leaf in an object inside an array still carries it.
        int index = 0;
        for (auto element : value.get_array())
            factsOf(element.value(), prefix + std::to_string(index++), true, facts);
        return;
    }
    // A null leaves no fact but still uses up its index: [1,null,2] gives the facts .0 and .2.
    case od::json_type::null:
        return;
    case od::json_type::string: {
        ScannedFact fact{path, std::string(value.get_string().value()), true, false, inArray, 0.0};
        facts.push_back(fact);
        return;
    }
    case od::json_type::number: {
        // The number is kept twice, as spelled and as a double, so 3.50 stays "3.50" in the text
        // beside 3.5.
        ScannedFact fact{path, std::string(value.raw_json_token()), false, true, inArray, value.get_double().value()};
        fact.value = trimmed(fact.value);
        facts.push_back(fact);
        return;
    }
    case od::json_type::boolean:
        facts.push_back({path, value.get_bool().value() ? "true" : "false", false, false, inArray, 0.0});
        return;
    }
}

// Brings a scalar to text whichever way the file wrote it: a record size of 4096 and one of "4096"
// both give 4096. Null becomes the empty string, so later code can't tell it from an empty one.
std::string textOf(od::value value)
{
    if (value.is_null())
        return "";
    if (value.type().value() == od::json_type::string)
        return std::string(value.get_string().value());
    return trimmed(std::string(value.raw_json_token()));
}

// An absent number stays distinct from zero. Anything else that is not a number makes value()
// throw, which simdjsonScan catches.
std::optional<double> numberOf(od::value value)
{
    if (value.is_null())
        return std::nullopt;
    return value.get_double().value();
}

// Walks the document once, front to back, and files each known top-level member into results as it
// passes; other members are stepped over. The caller lends the parser so that its buffers serve
// file after file, which allows only one live document at a time.
bool simdjsonScan(od::parser& parser, const std::string& path, ScannedResults& results)
{
    // bestSeconds hands over the same record in each round, so without this reset builds,
    // statistics and run counts would pile up threefold.
    results = ScannedResults{};
    // simdjson needs spare bytes behind the text, which padded_string provides. On-Demand parses
    // lazily out of this buffer, so it has to outlive document.
    simdjson::padded_string text;
    if (simdjson::padded_string::load(path).get(text))
        return false;
    od::document document;
    if (parser.iterate(text).get(document))
        return false;
    // Each value() below throws on malformed text or an unexpected type, and the one handler turns
    // that into false. Whatever was gathered before the throw stays in results.
    try {
        for (auto field : document.get_object()) {
            const std::string_view key = field.unescaped_key().value();
            od::value value = field.value();
            if (key == "generator") {
                results.generator = textOf(value);
            } else if (key == "interrupted") {
                results.interrupted = value.get_bool().value();
            } else if (key == "machine") {
                factsOf(value, "", false, results.machine);
            } else if (key == "builds") {
                for (auto build : value.get_array()) {
                    BuildFlags entry;
                    for (auto member : build.get_object()) {
                        const std::string_view name = member.unescaped_key().value();
                        if (name == "build")
                            entry.build = textOf(member.value());
                        else if (name == "flags")
                            entry.flags = textOf(member.value());
                    }
                    results.builds.push_back(entry);
                }
            } else if (key == "statistics") {
                // Set before the array is walked, so an empty statistics array still counts as
                // having the member.
                results.hasStatistics = true;
                for (auto element : value.get_array()) {
                    ScannedStatistic entry;
                    for (auto member : element.get_object()) {
                        const std::string_view name = member.unescaped_key().value();
                        od::value item = member.value();
                        // The counts pass through a double and are then truncated, so 30 and 3e1
                        // both give 30.
                        if (name == "build") entry.build = textOf(item);
                        else if (name == "program") entry.program = textOf(item);
                        else if (name == "figure") entry.figure = textOf(item);
                        else if (name == "record_size") entry.recordSize = textOf(item);
                        else if (name == "unit") entry.unit = textOf(item);
                        else if (name == "estimator") entry.estimator = textOf(item);
                        else if (name == "n") entry.n = static_cast<long long>(item.get_double().value());
                        else if (name == "missing") entry.missing = static_cast<long long>(item.get_double().value());
                        else if (name == "estimate") entry.estimate = numberOf(item);
                        else if (name == "ci_low") entry.ciLow = numberOf(item);
                        else if (name == "ci_high") entry.ciHigh = numberOf(item);
                    }
                    // This waits until the whole element is read, because the lookup needs four
                    // members and they may come in any order. With an unknown program name, kind
                    // keeps its initial value.
                    if (const std::optional<Program> program = programNamed(entry.program))
                        entry.kind = findFigureKind(*program, entry.figure, entry.recordSize, entry.unit);
                    results.statistics.push_back(entry);
                }
            } else if (key == "runs") {
                for (auto element : value.get_array()) {
                    std::string build, program, source, fileMb;
                    // A run counts as failed only with a status other than 0; a missing or null
                    // status leaves it false.
                    bool failed = false;
                    for (auto member : element.get_object()) {
                        const std::string_view name = member.unescaped_key().value();
                        if (name == "build") build = textOf(member.value());
                        else if (name == "program") program = textOf(member.value());
                        else if (name == "source") source = textOf(member.value());
                        else if (name == "file_mb") fileMb = textOf(member.value());
                        else if (name == "status") {
                            od::value status = member.value();
                            failed = !status.is_null() && status.get_double().value() != 0;
                        }
                    }
                    // The fallback to source waits for the end of the element, as build may come
                    // after it.
                    if (build.empty())
                        build = source;
                    // Runs are folded into one record per pair of build and program, in order of
                    // first appearance. main compares the groups by position, so that order
                    // matters.
                    auto found = std::find_if(results.runs.begin(), results.runs.end(), [&](const ScannedRuns& runs) {
                        return runs.build == build && runs.program == program;
                    });
                    // insert may move the whole vector, so found is taken anew from its result.
                    if (found == results.runs.end())
                        found = results.runs.insert(results.runs.end(), ScannedRuns{build, program, 0, 0, ""});
                    ++found->runs;
                    found->failed += failed ? 1 : 0;
                    // Commas around both sides make the search match whole entries. With "10" kept
                    // and "1" arriving, ",10," does not contain ",1,", so the list becomes "10,1";
                    // a second "10" adds nothing.
                    if (!fileMb.empty() && ("," + found->fileMb + ",").find("," + fileMb + ",") == std::string::npos)
                        found->fileMb += (found->fileMb.empty() ? "" : ",") + fileMb;
                }
            }
        }
    } catch (const simdjson::simdjson_error&) {
        return false;
    }
    // A file that parses but has no statistics member is reported as not read.
    return results.hasStatistics;
}

bool scannerScan(const std::string& path, ScannedResults& results)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    // The scanner's explanation is dropped here; bestSeconds names just the file.
    std::string problem;
    const bool read = scanResultsFile(file, results, problem);
    std::fclose(file);
    return read;
}

// Times whole rounds over all paths, opening and loading included, and returns the shortest, which
// is the one least disturbed by other work. kept needs one element per path and ends up with the
// last round's records. An unreadable file is reported in every round and does not stop the
// timing.
template <typename Read>
double bestSeconds(const std::vector<std::string>& paths, std::vector<ScannedResults>& kept, Read read)
{
    // Larger than any real duration, so the first round always replaces it.
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < paths.size(); ++at)
            if (!read(paths[at], kept[at]))
                std::fprintf(stderr, "%s: not read\n", paths[at].c_str());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> paths(argv + 1, argv + argc);
    // Sizes come from seeking to the end, in units of a million bytes. A file that can't be opened
    // adds nothing.
    double megabytes = 0;
    for (const std::string& path : paths) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file != nullptr) {
            std::fseek(file, 0, SEEK_END);
            megabytes += static_cast<double>(std::ftell(file)) / 1e6;
            std::fclose(file);
        }
    }
    // Both vectors run parallel to paths, so one index finds a file's name and its two records.
    std::vector<ScannedResults> scanned(paths.size());
    std::vector<ScannedResults> onDemand(paths.size());
    od::parser parser;
    const double scanner = bestSeconds(paths, scanned, scannerScan);
    const double simdjson = bestSeconds(paths, onDemand, [&parser](const std::string& path, ScannedResults& results) {
        return simdjsonScan(parser, path, results);
    });
    int differ = 0;
    for (std::size_t at = 0; at < paths.size(); ++at) {
        const auto& a = scanned[at];
        const auto& b = onDemand[at];
        // The counts are compared first because the loops below index both sides by the length of
        // one; each loop also stops as soon as same turns false.
        bool same = a.statistics.size() == b.statistics.size() && a.machine.size() == b.machine.size() &&
                    a.runs.size() == b.runs.size() && a.builds.size() == b.builds.size();
        // Estimates are compared exactly, so both readers must convert a number to the same
        // double. Two absent estimates are equal, an absent one and 0 are not.
        for (std::size_t s = 0; same && s < a.statistics.size(); ++s)
            same = a.statistics[s].estimate == b.statistics[s].estimate && a.statistics[s].kind == b.statistics[s].kind &&
                   a.statistics[s].recordSize == b.statistics[s].recordSize;
        for (std::size_t r = 0; same && r < a.runs.size(); ++r)
            same = a.runs[r].runs == b.runs[r].runs && a.runs[r].failed == b.runs[r].failed && a.runs[r].fileMb == b.runs[r].fileMb;
        for (std::size_t m = 0; same && m < a.machine.size(); ++m)
            same = a.machine[m].path == b.machine[m].path && a.machine[m].value == b.machine[m].value;
        // Details are printed for the first differing file alone, which is why differ is tested
        // before it is raised below.
        if (!same && differ == 0) {
            std::fprintf(stderr, "%s: %zu/%zu statistics, %zu/%zu facts, %zu/%zu builds, %zu/%zu run groups\n", paths[at].c_str(),
                         a.statistics.size(), b.statistics.size(), a.machine.size(), b.machine.size(), a.builds.size(),
                         b.builds.size(), a.runs.size(), b.runs.size());
            // The lists may differ in length here, so the walk ends with the shorter one.
            for (std::size_t m = 0; m < std::min(a.machine.size(), b.machine.size()); ++m)
                if (a.machine[m].path != b.machine[m].path || a.machine[m].value != b.machine[m].value)
                    std::fprintf(stderr, "  %s=%s / %s=%s\n", a.machine[m].path.c_str(), a.machine[m].value.c_str(),
                                 b.machine[m].path.c_str(), b.machine[m].value.c_str());
            for (std::size_t r = 0; r < std::min(a.runs.size(), b.runs.size()); ++r)
                std::fprintf(stderr, "  runs %lld/%lld failed %lld/%lld mb %s/%s\n", a.runs[r].runs, b.runs[r].runs,
                             a.runs[r].failed, b.runs[r].failed, a.runs[r].fileMb.c_str(), b.runs[r].fileMb.c_str());
        }
        differ += same ? 0 : 1;
    }
    std::printf("%zu files, %.0f MB, one thread, best of three\n", paths.size(), megabytes);
    std::printf("the scanner (results_file_scan.cpp): %.3f s, %.0f MB/s\n", scanner, megabytes / scanner);
    // The local variable simdjson hides the namespace in plain use, but a name before :: is looked
    // up among namespaces and types only, so this call still finds the library.
    std::printf("simdjson On-Demand (%s):       %.3f s, %.0f MB/s\n", simdjson::get_active_implementation()->name().data(),
                simdjson, megabytes / simdjson);
    std::printf("files whose records differ: %d\n", differ);
    // A nonzero status lets a calling script notice that the readers disagree, whatever their
    // speeds.
    return differ == 0 ? 0 : 1;
}
