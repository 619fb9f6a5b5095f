// benchlog run: runs the chosen builds interleaved, shows progress between the runs, and at the
// end (also after Ctrl-C) writes the results file and prints the summary.
#pragma once

#include <string>
#include <vector>

struct RunRequest {
    int repeat = 5;
    std::string drive = "d";  // orvane's first argument, as orvane takes it
    std::string size = "2";   // orvane's second argument
    std::vector<std::string> programs{"orvane", "veskar"};
    std::vector<std::string> builds;  // overrides programs: exactly these builds
    std::string outputPath;           // "" for benchlog-HOST-YYYYmmdd-HHMMSS.json
};

// The exit status: 0 when every run reported, 1 when one failed, 2 for a usage error or a
// results file that cannot be written, 128 + the signal after an interruption (130 for Ctrl-C).
int runBenchmarks(const RunRequest& request);
