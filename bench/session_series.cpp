// Results files of `benchlog run`, one a session, oldest first, as the series of the change
// points: per build, figure, record size and unit, each session's estimate and 95 % interval
// from the file's statistics (a bound's limits where its estimate is null; a null ci_high is an
// open end). Then checkSeries over all of them, printed a line per change and per newest
// verdict, with the trend chart and a CSV of the series for bench/history_check_peer.py.
//   session_series [--svg FILE] [--csv FILE] [--window N] RESULTS...
// Exit status 0 no figure slower in the newest sessions, 1 one was, 2 usage or a file unreadable.
// The real store of sessions is history/'s; this reads files, for the proof on real sessions.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "results/analysis/change_points.h"
#include "results/analysis/history_tables.h"
#include "results/chart/history_chart.h"

namespace {

double limitOf(const nlohmann::json& value, double open)
{
    return value.is_number() ? value.get<double>() : open;
}

// A CSV field in quotes, its own quotes doubled, so a name with commas or quotes reads back whole.
std::string quoted(const std::string& text)
{
    std::string field = "\"";
    for (char c : text) {
        field += c;
        if (c == '"')
            field += '"';
    }
    return field + "\"";
}

}  // namespace

int main(int argc, char** argv)
{
    std::string svgPath;
    std::string csvPath;
    CheckOptions options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == "--svg" || argument == "--csv" || argument == "--window") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (argument == "--svg")
                svgPath = value;
            else if (argument == "--csv")
                csvPath = value;
            else
                options.window = static_cast<std::size_t>(std::max(1L, std::atol(value.c_str())));
        } else if (!argument.empty() && argument[0] == '-') {
            std::fprintf(stderr, "usage: session_series [--svg FILE] [--csv FILE] [--window N] RESULTS...\n");
            return 2;
        } else
            files.push_back(argument);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: session_series [--svg FILE] [--csv FILE] [--window N] RESULTS...\n");
        return 2;
    }
    std::map<std::string, std::size_t> index;
    std::vector<Series> series;
    for (std::size_t session = 0; session < files.size(); ++session) {
        std::ifstream input(files[session]);
        nlohmann::json document;
        try {
            document = nlohmann::json::parse(input);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "session_series: %s: not a results file (%s)\n", files[session].c_str(), error.what());
            return 2;
        }
        const std::string started = document.value("started", "");
        for (const nlohmann::json& entry : document.value("statistics", nlohmann::json::array())) {
            if (!entry.contains("ci_low"))
                continue;  // no estimate of any kind: the calibration count, an older file
            const std::string build = entry.value("build", "");
            std::string figure = entry.value("figure", "");
            if (entry.contains("record_size") && entry["record_size"].is_number())
                figure += " " + std::to_string(entry["record_size"].get<long long>());
            const std::string unit = entry.value("unit", "");
            const std::string key = build + "\t" + figure + "\t" + unit;
            auto found = index.find(key);
            if (found == index.end()) {
                Series fresh;
                fresh.machineClass = document.value("machine", nlohmann::json::object()).value("host", "");
                fresh.build = build;
                fresh.figure = figure;
                fresh.unit = unit;
                fresh.higherIsBetter = unit != "s";
                found = index.emplace(key, series.size()).first;
                series.push_back(fresh);
            }
            Series& target = series[found->second];
            // A figure missing from some sessions leaves no gap: its series holds the sessions
            // that have it.
            SessionPoint point;
            point.session = files[session];
            point.started = started;
            if (entry["estimate"].is_number())
                point.estimate = entry["estimate"].get<double>();
            point.low = limitOf(entry["ci_low"], 0.0);
            point.high = limitOf(entry["ci_high"], INFINITY);
            // n counts the runs with a value; those that printed n/a are "missing" beside it.
            point.runs = static_cast<std::size_t>(std::max(0LL, entry.value("n", 0LL)));
            target.points.push_back(point);
        }
    }
    const std::vector<SeriesCheck> checks = checkSeries(series, options);
    bool slower = false;
    std::size_t changes = 0;
    for (std::size_t s = 0; s < series.size(); ++s) {
        const Series& one = series[s];
        const SeriesCheck& check = checks[s];
        for (const LevelChange& change : check.changes) {
            ++changes;
            std::printf("change  %-8s %-22s %-5s at session %3zu: %+7.1f %% (%+.1f..%+.1f) %s%s\n", one.build.c_str(),
                        one.figure.c_str(), one.unit.c_str(), change.at + 1, change.percent, change.percentLow,
                        change.percentHigh, change.slower ? "slower" : "faster", change.holds ? ", holds" : "");
        }
        slower = slower || check.newest == NewestVerdict::Slower;
        if (check.newest == NewestVerdict::Slower || check.newest == NewestVerdict::Faster)
            std::printf("newest  %-8s %-22s %-5s %s %+.1f %% (%+.1f..%+.1f), p %.3g at %.3g, drift %.1f %% over %zu\n",
                        one.build.c_str(), one.figure.c_str(), one.unit.c_str(), newestVerdictName(check.newest),
                        check.newestPercent, check.newestLow, check.newestHigh, check.p, check.judgedAlpha,
                        check.driftPercent, check.driftSessions);
    }
    std::printf("%zu series of %zu sessions: %zu change%s, newest %s\n", series.size(), files.size(), changes,
                changes == 1 ? "" : "s", slower ? "slower" : "not slower");
    if (!svgPath.empty())
        std::ofstream(svgPath) << historyChartSvg(series, checks, "sessions of " + std::to_string(files.size()) + " results files");
    if (!csvPath.empty()) {
        std::ofstream csv(csvPath);
        csv.precision(17);
        csv << "series,session,estimate,low,high,runs,higher_is_better\n";
        for (const Series& one : series)
            for (const SessionPoint& point : one.points) {
                csv << quoted(one.build + " " + one.figure + " " + one.unit) << ',' << quoted(point.session) << ',';
                if (point.estimate)
                    csv << *point.estimate;
                csv << ',' << point.low << ',';
                if (std::isfinite(point.high))
                    csv << point.high;
                else
                    csv << "inf";
                csv << ',' << point.runs << ',' << (one.higherIsBetter ? 1 : 0) << '\n';
            }
    }
    return slower ? 1 : 0;
}
