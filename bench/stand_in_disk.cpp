// A stand-in for orvane that prints the real report (the very writer orvane uses) from spans of
// known length, read as a millisecond clock reads them: the yardstick every change to benchlog's
// statistics is checked against, end to end, through `benchlog run` or any reader. Called as
// orvane is (DRIVE SIZE [0], the size 1 to 10 or ':'), it touches no drive.
//
// Settings, from the environment:
//   STAND_IN_PASS_MS     24 true mean lengths in ms, comma-separated, in orvane's pass order (for
//                        each record size: sequential write, sequential read, random write,
//                        random read); default the lengths of a 1 MB run on the development
//                        machine, times the file size
//   STAND_IN_JITTER      run-to-run spread of every pass, a log-normal share (default 0.1)
//   STAND_IN_SLOW        share of runs whose passes all take STAND_IN_SLOW_FACTOR as long (0)
//   STAND_IN_SLOW_FACTOR (default 3)
//   STAND_IN_PHASE       "random" (default), or a number in [0, 1): every pass then starts at
//                        that fraction of a millisecond
//   STAND_IN_SEED        the random seed (default: from the clock and the process id)
//   STAND_IN_TRUTH_FILE  where to append the 24 true lengths of this run, one line
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "disk/report.h"

namespace {

double numberFromEnvironment(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr)
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value) ? value : fallback;
}

std::vector<double> passLengths(int fileMb)
{
    std::vector<double> lengths;
    if (const char* text = std::getenv("STAND_IN_PASS_MS")) {
        std::string rest = text;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            lengths.push_back(std::strtod(rest.substr(0, comma).c_str(), nullptr));
            rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        }
        if (lengths.size() == passSlotCount)
            return lengths;
        std::fprintf(stderr, "stand_in_disk: STAND_IN_PASS_MS needs %d lengths\n", passSlotCount);
        std::exit(2);
    }
    // The record sizes' totals of a 1 MB run (ms) and each pass's share of them.
    const double sizeTotals[] = {3.88, 2.21, 1.41, 0.94, 0.60, 0.41};
    const double shareOfPass[] = {0.32, 0.18, 0.28, 0.22};
    for (int slot = 0; slot < passSlotCount; ++slot)
        lengths.push_back(fileMb * sizeTotals[slot / passKindCount] * shareOfPass[slot % passKindCount]);
    return lengths;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: stand_in_disk DRIVE SIZE [0]\n");
        return 2;
    }
    const std::string size = argv[2];
    const int fileMb = size == ":" ? 10 : std::atoi(size.c_str());
    if (fileMb < 1 || fileMb > 10) {
        std::fprintf(stderr, "stand_in_disk: SIZE is 1 to 10 or :\n");
        return 2;
    }
    const std::vector<double> lengths = passLengths(fileMb);
    const double jitter = numberFromEnvironment("STAND_IN_JITTER", 0.1);
    const double slowShare = numberFromEnvironment("STAND_IN_SLOW", 0.0);
    const double slowFactor = numberFromEnvironment("STAND_IN_SLOW_FACTOR", 3.0);
    const char* phaseText = std::getenv("STAND_IN_PHASE");
    const bool randomPhase = phaseText == nullptr || std::string(phaseText) == "random";
    const double fixedPhase = randomPhase ? 0.0 : numberFromEnvironment("STAND_IN_PHASE", 0.0);
    const auto seed = static_cast<std::uint64_t>(numberFromEnvironment(
        "STAND_IN_SEED", static_cast<double>(std::chrono::steady_clock::now().time_since_epoch().count() ^ getpid())));
    std::mt19937_64 random(seed);
    std::normal_distribution<double> z;
    std::uniform_real_distribution<double> uniform;

    const double runFactor = std::exp(jitter * z(random)) * (uniform(random) < slowShare ? slowFactor : 1.0);
    PassTable table;
    const double fileBytes = fileMb * 1048576.0;
    std::vector<double> truths;
    for (int slot = 0; slot < passSlotCount; ++slot) {
        const double length = lengths[static_cast<std::size_t>(slot)] * runFactor;
        const double phase = randomPhase ? uniform(random) : fixedPhase;
        table.slots[slot].elapsedMs = std::floor(phase + length);
        table.slots[slot].byteCount = slot % passKindCount < 2 ? 4 * fileBytes : fileBytes;
        truths.push_back(length);
    }
    table.slotIndex = passSlotCount;
    const char drive = argv[1][0];
    if (!writeResultsBlock(stdout, table, RunSettings{drive, fileMb, 0}, LocalTime{2026, 11, 25, 4, 6, 0, 0}))
        return 1;
    if (const char* path = std::getenv("STAND_IN_TRUTH_FILE")) {
        if (std::FILE* file = std::fopen(path, "a")) {
            for (std::size_t at = 0; at < truths.size(); ++at)
                std::fprintf(file, "%s%.9g", at == 0 ? "" : ",", truths[at]);
            std::fprintf(file, "\n");
            std::fclose(file);
        }
    }
    return 0;
}
