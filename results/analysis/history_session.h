// A results file of benchlog run as the store of sessions keeps it: the machine class it belongs
// to (the facts that make machines alike, as the fleet groups them), its node, builds and every
// figure's statistics, and its bytes. The class is the fleet's, so that a node's history and its
// fleet are the same machines.
#pragma once

#include <string>

#include "results/history/stored_session.h"
#include "results/report/results_file_scan.h"

// bytes are the file as read, results what scanResultsFile made of them; name is what the user
// called the file.
StoredSession storedSessionFrom(const std::string& name, std::string bytes, const ScannedResults& results,
                                const std::string& contentHash);

// The class text of a results file's machine: "AMD EPYC, 16 logical processors, 24 GiB memory,
// caches L1 Data 48 KiB, ..., file system ext4".
std::string machineClassText(const ScannedResults& results);
