// Hand-made records for the page tests: a results file's text, a comparison, a judged fleet and
// a history, each naming something after the given hostile text, so every page kind can be
// checked for what it shows and for what it must never let through.
#pragma once

#include <string>
#include <vector>

#include "results/analysis/change_points.h"
#include "results/analysis/comparison.h"
#include "results/analysis/fleet_judgement.h"

// A results file of five runs of orvane's size_total 512 and one bound, the host named hostName.
std::string sampleResultsText(const std::string& hostName);

// Three figures: one slower (an interval), one the same (< 3.2 %), one judged by the U test.
Comparison sampleComparison(const std::string& buildName);

struct SampleFleet {
    std::vector<FleetNode> nodes;
    FleetJudgement judgement;
};
// One class of three nodes and one figure; the node named slowName is an outlier that differs
// in its mount options.
SampleFleet sampleFleet(const std::string& slowName);

struct SampleHistory {
    std::vector<Series> series;
    std::vector<SeriesCheck> checks;
};
// Two series of six sessions; the first steps 12 % slower at its fourth session and its newest
// sessions are judged slower; the second has no change.
SampleHistory sampleHistory(const std::string& nodeName);
