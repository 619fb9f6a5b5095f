// Every text of a results file reaches the page through htmlText or tableHtml, which escape it.
#include "results/page/run_page.h"

#include <cmath>

#include "results/analysis/number_text.h"
#include "results/formats/table.h"
#include "results/page/html_page.h"
#include "results/page/strip_chart.h"
#include "results/run/build_note.h"
#include "results/run/summary_table.h"

namespace {

// Strings come back as they stand and null as empty text; numbers, booleans, lists and objects are
// dumped as compact JSON on one line. The replace handler substitutes for invalid UTF-8 inside a
// dumped value, where the default handler would throw.
std::string textOf(const JsonValue& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return "";
    return value.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}

// The unit changes at 120 s and 7200 s, not at 60 and 3600, so figures in minutes or hours start
// at 2.0: 90 gives "90.0 s", 120 gives "2.0 min" and 7200 gives "2.0 h".
std::string secondsText(double seconds)
{
    if (seconds < 120)
        return formatted("%.1f s", seconds);
    if (seconds < 7200)
        return formatted("%.1f min", seconds / 60);
    return formatted("%.1f h", seconds / 3600);
}

// Returns the number of runs and sets both reference arguments, which are cleared first, so what
// the caller left in them does not matter. Failed runs are part of the count, and their time is
// part of seconds.
int runsOf(const RunRecord& record, int& failed, double& seconds)
{
    int runs = 0;
    failed = 0;
    seconds = 0;
    for (const BuildRuns& build : record.builds) {
        runs += build.runs;
        failed += build.failed;
        seconds += build.wallSeconds;
    }
    return runs;
}

// Names follow the order of record.builds. "no build" keeps the sentence of runAnswer whole for a
// file that held no runs.
std::string buildList(const RunRecord& record)
{
    std::string text;
    for (const BuildRuns& build : record.builds)
        text += (text.empty() ? "" : ", ") + build.build;
    return text.empty() ? "no build" : text;
}

// How the run ended, in the words of its summary.
std::string endingText(const RunRecord& record, int failed)
{
    const JsonValue& precision = memberOf(record.document, "precision");
    const JsonValue& interrupted = memberOf(record.document, "interrupted");
    // An interruption is tested first and returns at once, so neither the precision outcome nor
    // the failure count is mentioned after it.
    if (interrupted.is_boolean() && interrupted.get<bool>())
        return "it was interrupted; what was collected is shown";
    std::string text;
    if (precision.is_object()) {
        const std::string target = percentText(memberOf(precision, "target_percent").is_number()
                                                   ? memberOf(precision, "target_percent").get<double>()
                                                   : 0.0);
        const std::string stopped = textOf(memberOf(precision, "stopped"));
        // Only a boolean true counts as reached; an absent member or one of another type falls
        // through to the wording for a run that stopped early.
        const bool reached = memberOf(precision, "reached").is_boolean() && memberOf(precision, "reached").get<bool>();
        if (reached)
            text = "the precision asked (" + target + ") was reached";
        else if (stopped == "time")
            text = "it stopped at the time allowed (" + textOf(memberOf(precision, "max_seconds")) +
                   " s) before every figure reached " + target;
        else
            text = "it stopped (" + stopped + ") before every figure reached " + target;
    } else {
        text = "the rounds asked were run";
    }
    // The failures are appended to whichever outcome was chosen: 0 gives "; every run reported", 1
    // gives "; 1 run failed" and 3 gives "; 3 runs failed".
    text += failed == 0 ? "; every run reported" : "; " + std::to_string(failed) + (failed == 1 ? " run" : " runs") + " failed";
    return text;
}

// The lookups can be chained without a check between them, because memberOf answers null for a
// missing "machine" and null again for a member of that null.
std::string hostOf(const RunRecord& record)
{
    const std::string host = textOf(memberOf(memberOf(record.document, "machine"), "host"));
    return host.empty() ? "an unnamed host" : host;
}

// Walks the value depth first and adds one row per leaf, named by its path: {"a": {"b": 8}} gives
// the fact "a.b" with the value 8. An empty object or list adds no row. A null passed in at the
// top gives a single row with an empty name and "unknown".
void flattenFacts(const JsonValue& value, const std::string& path, Table& table)
{
    if (value.is_object()) {
        for (const auto& [key, inner] : value.items())
            flattenFacts(inner, path.empty() ? key : path + "." + key, table);
    } else if (value.is_array()) {
        // A list of records (the caches) reads best as one line each.
        for (std::size_t at = 0; at < value.size(); ++at) {
            const JsonValue& element = value[at];
            // Elements are numbered from 1 in the path. An object becomes one row, its members
            // joined as "key value, key value", and anything nested inside it is written as JSON
            // by textOf; other elements recurse and get rows of their own.
            if (element.is_object()) {
                std::string line;
                for (const auto& [key, inner] : element.items())
                    line += (line.empty() ? "" : ", ") + key + " " + (inner.is_null() ? "unknown" : textOf(inner));
                table.rows.push_back({{textCell(path + " " + std::to_string(at + 1)), textCell(line)}, ""});
            } else {
                flattenFacts(element, path + " " + std::to_string(at + 1), table);
            }
        }
    } else {
        // The cell shows the text, and a numeric fact also carries its value as a number beside
        // it. Null is spelt "unknown" so that it differs from an empty string.
        TableCell cell = textCell(value.is_null() ? "unknown" : textOf(value));
        if (value.is_number())
            cell.number = value.get<double>();
        table.rows.push_back({{textCell(path), cell}, value.is_null() ? "unknown" : ""});
    }
}

Table factTable(const JsonValue& machine)
{
    Table table{"The machine's facts, as the results file records them",
                {{"fact", "fact", Align::Left, "", 0, "", false}, {"value", "value", Align::Left, "", 0, "  ", false}},
                {}};
    flattenFacts(machine, "", table);
    return table;
}

// Joins two sources by build name: counts, time and file size come from the runs that were read,
// while path, compiler and flags come from the document's "builds" list.
Table buildTable(const RunRecord& record)
{
    Table table{"Programs and builds",
                {{"build", "build", Align::Left, "", 0, "", false},
                 {"program", "program", Align::Left, "", 0, "  ", false},
                 {"path", "path", Align::Left, "", 0, "  ", false},
                 {"compiler", "compiler", Align::Left, "", 0, "  ", false},
                 {"flags", "flags", Align::Left, "", 0, "  ", false},
                 {"file_mb", "file", Align::Right, "MB", 0, "  ", false},
                 {"runs", "runs", Align::Right, "", 0, "  ", false},
                 {"failed", "failed", Align::Right, "", 0, "  ", false},
                 {"seconds", "time", Align::Right, "s", 0, "  ", false}},
                {}};
    for (const BuildRuns& runs : record.builds) {
        // Stays null when no entry of "builds" has this name, or when the list is absent, and the
        // lookups below then give empty cells instead of failing. The loop runs to its end, so of
        // several entries with the same name the last is used.
        JsonValue described;
        for (const JsonValue& build : memberOf(record.document, "builds"))
            if (textOf(memberOf(build, "build")) == runs.build)
                described = build;
        table.rows.push_back({{textCell(runs.build), textCell(runs.program), textCell(textOf(memberOf(described, "path"))),
                               textCell(textOf(memberOf(described, "compiler"))), textCell(textOf(memberOf(described, "flags"))),
                               textCell(runs.fileMb),
                               numberCell(std::to_string(runs.runs), runs.runs),
                               numberCell(std::to_string(runs.failed), runs.failed),
                               numberCell(formatted("%.1f", runs.wallSeconds), runs.wallSeconds)},
                              runs.failed > 0 ? "failed" : ""});
    }
    return table;
}

// Names and values are both escaped here, so callers pass plain text and must not escape it first.
std::string factList(const std::vector<std::pair<std::string, std::string>>& facts)
{
    std::string out = "<dl class=\"facts\">\n";
    for (const auto& [name, value] : facts)
        out += "<dt>" + htmlText(name) + "</dt><dd>" + htmlText(value) + "</dd>\n";
    return out + "</dl>\n";
}

std::string runFacts(const RunRecord& record)
{
    int failed = 0;
    double seconds = 0;
    // This call has to come before the list below, which reads failed and seconds as it is built.
    // With 12 runs, 1 of them failed, and a "repeat" of 6, the entry reads "12 (1 failed), 6 of
    // each build".
    const int runs = runsOf(record, failed, seconds);
    std::vector<std::pair<std::string, std::string>> facts = {
        {"results file", record.path},
        {"written by", textOf(memberOf(record.document, "generator")) + " " + textOf(memberOf(record.document, "suite_version"))},
        {"started", textOf(memberOf(record.document, "started"))},
        {"runs", std::to_string(runs) + " (" + std::to_string(failed) + " failed), " +
                     textOf(memberOf(record.document, "repeat")) + " of each build"},
        {"time in the programs", secondsText(seconds)},
        {"ended", endingText(record, failed)}};
    const JsonValue& precision = memberOf(record.document, "precision");
    // Only a file with a precision object gets this line; for a run of a fixed number of rounds it
    // would have nothing to show.
    if (precision.is_object())
        facts.push_back({"precision asked", textOf(memberOf(precision, "target_percent")) + " %, at most " +
                                                textOf(memberOf(precision, "max_seconds")) + " s; " +
                                                textOf(memberOf(precision, "rounds")) + " rounds run"});
    return factList(facts);
}

std::string regimeFacts(const RunRecord& record)
{
    std::vector<std::pair<std::string, std::string>> facts;
    // memberOf returns a reference into the document or to a lasting null, so the range stays
    // valid through the loop, and an absent "regimes" gives an empty list. "below_resolution" is
    // left out because figureSections passes it to the summary as advice.
    for (const auto& [key, value] : memberOf(record.document, "regimes").items())
        if (key != "below_resolution")
            facts.push_back({key, value.is_null() ? "unknown" : textOf(value)});
    return factList(facts);
}

// The record size is put in only where there is one, so the label has no double space without it.
std::string figureLabel(const FigureSummary& figure)
{
    return figure.figure + (figure.recordSize.empty() ? "" : " " + figure.recordSize) + " " + figure.unit;
}

// The strip of each row's figure, in the order of the summary's rows (the figures of the build).
std::vector<std::string> stripsOf(const RunRecord& record, const std::string& build)
{
    std::vector<std::string> strips;
    for (const FigureSummary& figure : record.figures) {
        // Each figure of this build pushes exactly one strip, even with no values or estimate.
        // Skipping one would set the later strips beside the wrong rows of the estimates table.
        if (figure.build != build)
            continue;
        StripInput strip;
        strip.label = figureLabel(figure);
        // The strip borrows the vector inside record and does not copy it, so record must stay
        // unchanged until stripSvg has run.
        if (const FigureValues* values = valuesOf(record, figure))
            strip.values = &values->values;
        if (const FigureEstimate* entry = findEstimate(record.estimates, figure.build, figure.kind)) {
            const Estimate& value = *entry->value;
            // A bound has limits but no point estimate, so strip.estimate keeps its default while
            // the low and high ends are still set.
            if (value.estimator != Estimator::Bound)
                strip.estimate = value.estimate;
            strip.low = value.ciLow;
            strip.high = value.ciHigh;
        }
        strips.push_back(stripSvg(strip));
    }
    return strips;
}

// The note under a build's heading, made by the summary's own buildNote from the runs' block
// counts and the regimes the file records.
BuildNote buildNoteOf(const BuildRuns& runs, const RunRecord& record)
{
    const std::optional<Program> program = programOfBuild(runs.build);
    // A build name that belongs to no known program cannot go through buildNote, so it gets a
    // plain count of successful runs: 10 runs with 2 failed read "8 runs, 2 failed".
    if (!program)
        return {std::to_string(runs.runs - runs.failed) + " runs" +
                    (runs.failed > 0 ? ", " + std::to_string(runs.failed) + " failed" : ""),
                ""};
    // Rebuilds one attempt per run from the stored counts, in run order. Only whether the run
    // failed and its two block counts are filled in; a count of -1, meaning not told, is passed on
    // as it is.
    std::vector<RunAttempt> attempts;
    for (const BuildRuns::RunBlocks& run : runs.blocks) {
        RunAttempt attempt;
        attempt.failure = run.failed ? "failed" : "";
        attempt.ending.blockInputs = run.inputs;
        attempt.ending.blockOutputs = run.outputs;
        attempts.push_back(attempt);
    }
    RunContext context;
    const JsonValue& regimes = memberOf(record.document, "regimes");
    context.diskRegime = textOf(memberOf(regimes, "orvane"));
    context.arrayRegime = textOf(memberOf(regimes, "veskar_memory"));
    return buildNote({*program, runs.build, ""}, 0, attempts, context);
}

// index is the record's position from 0, used only to keep element ids distinct between records.
// The summary is computed once for all builds, then written out section by section, with its notes
// after the last one.
std::string figureSections(const RunRecord& record, std::size_t index)
{
    std::vector<BuildSection> sections;
    // One section per build in the order of record.builds; the loop below relies on this when it
    // pairs summary.sections[s] with record.builds[s].
    for (const BuildRuns& runs : record.builds)
        sections.push_back({runs.build, buildNoteOf(runs, record)});
    const std::string advice = textOf(memberOf(memberOf(record.document, "regimes"), "below_resolution"));
    const Summary summary = summaryOf(record.figures, record.estimates, sections, {false, advice});
    std::string out;
    for (std::size_t s = 0; s < summary.sections.size(); ++s) {
        const SummarySection& section = summary.sections[s];
        out += "<h3>" + htmlText(section.heading) + "</h3>\n";
        if (!section.evidence.empty())
            out += paragraph(section.evidence, "note");
        // Without estimate rows the build gets its heading, its note if any, and "no report"; the
        // table of printed values is skipped along with the estimates.
        if (section.estimates.rows.empty()) {
            out += paragraph("no report", "note");
            continue;
        }
        TableHtmlOptions options;
        // Both numbers are counted from 1, so the second build of the first record gets
        // "estimates-1-2", and its other table gets "printed-1-2".
        options.id = "estimates-" + std::to_string(index + 1) + "-" + std::to_string(s + 1);
        options.className = "sortable";
        options.extraHeader = "runs, binned, above the interval";
        options.extraCells = stripsOf(record, record.builds[s].build);
        out += "<div class=\"scroll\">\n" + tableHtml(section.estimates, options) + "</div>\n";
        out += "<details><summary>What the reports of " + htmlText(record.builds[s].build) +
               " printed: medians, quartiles and range</summary>\n<div class=\"scroll\">\n" +
               tableHtml(section.printed, {"printed-" + std::to_string(index + 1) + "-" + std::to_string(s + 1),
                                           "sortable", "", {}}) +
               "</div>\n</details>\n";
    }
    for (const std::string& note : summary.notes)
        out += paragraph(note, "note");
    return out;
}

// Lists the messages kept while reading, which are capped per build, so there can be fewer items
// than the failed count. With none, the result is empty and the heading is left out too.
std::string failureList(const RunRecord& record)
{
    std::string out;
    for (const BuildRuns& runs : record.builds)
        for (const std::string& message : runs.failures)
            out += "<li>" + htmlText(runs.build) + ": " + htmlText(message.empty() ? "no message" : message) + "</li>\n";
    if (out.empty())
        return "";
    return "<h3>Failed runs</h3>\n<ul class=\"findings\">\n" + out + "</ul>\n";
}

}  // namespace

// Plain text, which the caller has to escape. For 12 runs taking 180 s without a failure, at a
// fixed number of rounds, it ends "12 runs from (start) taking 3.0 min; the rounds asked were run;
// every run reported."
std::string runAnswer(const RunRecord& record)
{
    int failed = 0;
    double seconds = 0;
    const int runs = runsOf(record, failed, seconds);
    const std::string started = textOf(memberOf(record.document, "started"));
    return hostOf(record) + ": " + buildList(record) + ", " + std::to_string(runs) + (runs == 1 ? " run" : " runs") +
           (started.empty() ? "" : " from " + started) + " taking " + secondsText(seconds) + "; " +
           endingText(record, failed) + ".";
}

std::string runPage(const std::vector<RunRecord>& records, const std::string& chartSvg, const std::string& title)
{
    std::string body = "<header>\n<h1>" + htmlText(title) + "</h1>\n";
    for (const RunRecord& record : records) {
        int failed = 0;
        double seconds = 0;
        // Called for the failure count alone; the returned total is not needed here.
        runsOf(record, failed, seconds);
        const JsonValue& interrupted = memberOf(record.document, "interrupted");
        // A failed run or an interruption marks the answer as bad. Stopping at the time limit
        // before the precision was reached does not.
        const bool bad = failed > 0 || (interrupted.is_boolean() && interrupted.get<bool>());
        body += "<p class=\"answer " + std::string(bad ? "bad" : "good") + "\" data-answer=\"run\">" +
                htmlText(runAnswer(record)) + "</p>\n";
    }
    body += "</header>\n<main>\n";
    for (std::size_t r = 0; r < records.size(); ++r) {
        const RunRecord& record = records[r];
        // The base of the record's element ids, counted from 1: "run-1", "run-1-builds",
        // "run-1-machine". figureSections gets r itself and adds the 1 on its own.
        const std::string id = "run-" + std::to_string(r + 1);
        std::string contents = runFacts(record);
        contents += tableHtml(buildTable(record), {id + "-builds", "", "", {}});
        contents += "<h3>Figures</h3>\n";
        contents += paragraph("Each figure's estimate and 95 % interval over its runs; a bound shows only the limits its "
                              "mean lies within. Beside each, its runs counted into " +
                                  std::to_string(stripBins) + " bins over the strip's own scale, above the interval.",
                              "note");
        contents += figureSections(record, r);
        contents += failureList(record);
        contents += "<h3>Machine</h3>\n" + tableHtml(factTable(memberOf(record.document, "machine")), {id + "-machine", "", "", {}});
        contents += "<h3>Regimes</h3>\n" + regimeFacts(record);
        body += pageSection(id, "Run on " + hostOf(record) + " (" + record.path + ")", contents);
    }
    // One chart covers all the records, so it follows their sections instead of being repeated in
    // each.
    if (!chartSvg.empty())
        body += pageSection("chart", "Chart",
                            inlineChart(chartSvg, "The estimates of the tables above, drawn as rates with their 95 % "
                                                  "intervals; the tables are its text."));
    body += "</main>\n";
    return htmlPage(title, body);
}
