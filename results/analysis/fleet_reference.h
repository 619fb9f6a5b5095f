// Reference bands per machine class: what a fleet known to be good measured, kept to judge
// later fleets by. A versioned JSON document:
//   {"format": "benchlog fleet reference", "version": 1, "generator": "benchlog fleet",
//    "threshold_percent": 5, "spread_mads": 4,
//    "classes": [{"class": {"program", "build", "flags", "file_mb", "processor",
//                           "logical_processors", "memory", "caches", "file_system"},
//                 "nodes": 12,
//                 "figures": [{"figure", "record_size", "unit", "median", "band_low",
//                              "band_high", "nodes"}]}]}
// A class's fields are texts as the fleet's table shows them ("" where unknown); record_size is
// a number or null. A band is the class's median with the fleet's band around it (fleet_rule.h).
#pragma once

#include <string>
#include <vector>

#include "results/analysis/fleet_judgement.h"

inline constexpr char referenceFormatName[] = "benchlog fleet reference";
inline constexpr int referenceFormatVersion = 1;

// A reference file holds a few classes of a few dozen figures: anything far larger is another file.
inline constexpr long long maxReferenceBytes = 16 * 1024 * 1024;

JsonValue classJson(const FleetClass& key);

// The bands of every class and judged figure, as the document above.
std::string referenceText(const FleetJudgement& judgement, const FleetRule& rule);

// The classes of a reference document; false, with problem, where the text is not one.
bool readReference(const std::string& text, std::vector<ReferenceClass>& classes, std::string& problem);
