// The store's tables, written once for both databases, and the statements both run. The manual
// page (benchlog(1), THE STORE OF SESSIONS) documents the same tables for people who query a
// store with sqlite3 or psql; a change here is a new schema version, with a step that brings an
// older store up to it, so that a newer benchlog reads every older store.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "results/history/session_store.h"

// Version 1 is the first. store_facts holds it under "schema_version", and "application" says
// the database is a store of sessions at all (so that a foreign database is told apart).
inline constexpr int storeSchemaVersion = 1;
inline constexpr char storeApplication[] = "benchlog history";

enum class SqlDialect { Sqlite, Postgres };

// The schema version a store's facts (store_facts, name to value) give, judged alike for either
// database: false, with error, for a database of another program (foreign, the words that say
// what it is), a store of a later version, or a version that is no number.
bool storeVersionOf(const std::map<std::string, std::string>& known, const std::string& name,
                    const std::string& foreign, int& version, StoreError& error);

// The statements that make an empty store of the current version, in order.
std::vector<std::string> schemaStatements(SqlDialect dialect);

// The steps from one version to the next: upgradeStatements(v) takes a store of version v to
// v + 1. Empty while there is only version 1.
std::vector<std::string> upgradeStatements(SqlDialect dialect, int fromVersion);

// The statements of adding and reading, with $1, $2, ... parameters (SQLite numbers them by
// first appearance, which is the order they are written in).
namespace storeSql {
inline constexpr char findSession[] =
    "SELECT added, added_from FROM session WHERE content_sha256 = $1";
inline constexpr char addClass[] =
    "INSERT INTO machine_class (description) VALUES ($1) ON CONFLICT (description) DO NOTHING";
inline constexpr char findClass[] = "SELECT id FROM machine_class WHERE description = $1";
inline constexpr char addSession[] =
    "INSERT INTO session (content_sha256, started, added, added_from, class_id, node, host, generator, "
    "interrupted, machine, results) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) "
    "ON CONFLICT (content_sha256) DO NOTHING RETURNING id";
inline constexpr char addBuild[] =
    "INSERT INTO session_build (session_id, build, program, flags, file_mb, runs, failed) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING";
inline constexpr char addSeries[] =
    "INSERT INTO series (class_id, node, program, build, file_mb, figure, record_size, unit, higher_is_better) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) "
    "ON CONFLICT (class_id, node, program, build, file_mb, figure, record_size, unit) DO NOTHING";
inline constexpr char findSeries[] =
    "SELECT id FROM series WHERE class_id = $1 AND node = $2 AND program = $3 AND build = $4 AND file_mb = $5 "
    "AND figure = $6 AND record_size = $7 AND unit = $8";
inline constexpr char addEstimate[] =
    "INSERT INTO estimate (series_id, session_id, estimator, estimate, ci_low, ci_high, runs, missing) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT DO NOTHING";
// Every series, a machine's together (class, then node), in a stable order.
inline constexpr char allSeries[] =
    "SELECT s.id, c.description, s.node, s.program, s.build, s.file_mb, s.figure, s.record_size, s.unit, "
    "s.higher_is_better FROM series s JOIN machine_class c ON c.id = s.class_id "
    "ORDER BY c.description, s.node, s.program, s.build, s.file_mb, s.figure, s.record_size, s.unit";
// One series' sessions, oldest first.
inline constexpr char seriesPoints[] =
    "SELECT x.content_sha256, x.started, e.estimate, e.ci_low, e.ci_high, e.runs FROM estimate e "
    "JOIN session x ON x.id = e.session_id WHERE e.series_id = $1 ORDER BY x.started, x.id";
inline constexpr char classSessions[] =
    "SELECT x.content_sha256, x.started, x.results FROM session x JOIN machine_class c ON c.id = x.class_id "
    "WHERE c.description = $1 ORDER BY x.started DESC, x.id DESC LIMIT $2";
inline constexpr char storeFacts[] = "SELECT name, value FROM store_facts";
}  // namespace storeSql
