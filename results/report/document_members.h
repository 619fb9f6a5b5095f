// The members of benchlog's documents by name, written once for both sides: the writers
// (formats/json.cpp, the runs of benchlog json; run/results_file.cpp, the results file of
// benchlog run) and the readers (document_header.cpp, document_reader.cpp, results_file_scan.cpp,
// chart/chart_input.cpp) name each member from here, so a name changed on one side is changed on
// the other. A member only a person reads (a run's "user_seconds", say) is named where it is
// written.
#pragma once

// What a document says it is, in its "format" and "version".
inline constexpr char documentFormatName[] = "benchlog";
inline constexpr int documentFormatVersion = 1;

namespace member {

// The document's own, in the order the results file writes them.
inline constexpr char format[] = "format";
inline constexpr char version[] = "version";
inline constexpr char generator[] = "generator";
inline constexpr char suiteVersion[] = "suite_version";
inline constexpr char started[] = "started";  // also a run's: when its block says it began
inline constexpr char repeat[] = "repeat";
inline constexpr char precision[] = "precision";
inline constexpr char interrupted[] = "interrupted";
inline constexpr char machine[] = "machine";
inline constexpr char builds[] = "builds";
inline constexpr char regimes[] = "regimes";
inline constexpr char runs[] = "runs";
inline constexpr char statistics[] = "statistics";

// Of "machine" and "regimes", those a chart names.
inline constexpr char host[] = "host";
inline constexpr char diskRegime[] = "orvane";
inline constexpr char arrayRegime[] = "veskar_memory";

// A run's, as benchlog json writes it, and what the results file adds to each.
inline constexpr char program[] = "program";  // also a statistics entry's
inline constexpr char source[] = "source";
inline constexpr char block[] = "block";
inline constexpr char line[] = "line";
inline constexpr char drive[] = "drive";
inline constexpr char fileMb[] = "file_mb";
inline constexpr char build[] = "build";  // also a statistics entry's and a build's
inline constexpr char figures[] = "figures";
inline constexpr char status[] = "status";
inline constexpr char message[] = "message";
inline constexpr char repetition[] = "repetition";

// A figure's, in a run's "figures"; the first four are a statistics entry's too.
inline constexpr char figure[] = "figure";
inline constexpr char recordSize[] = "record_size";
inline constexpr char unit[] = "unit";
inline constexpr char value[] = "value";
inline constexpr char printed[] = "printed";

// A statistics entry's beside those.
inline constexpr char n[] = "n";
inline constexpr char missing[] = "missing";
inline constexpr char estimate[] = "estimate";
inline constexpr char ciLow[] = "ci_low";
inline constexpr char ciHigh[] = "ci_high";
inline constexpr char estimator[] = "estimator";
inline constexpr char estimateRuns[] = "estimate_runs";  // the runs a rate's estimate counts, n/a among them

// A build's beside its name.
inline constexpr char flags[] = "flags";
inline constexpr char path[] = "path";  // the program run
inline constexpr char compiler[] = "compiler";

}  // namespace member
