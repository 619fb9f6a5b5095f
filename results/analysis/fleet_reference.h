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

// The reference of a judged fleet: the bands of every class's figures judged over at least
// leastNodesToJudge nodes, as the document above. A class with no such figure (too few nodes,
// or none gave a figure) is left out and named in leftOut. False, with problem, where no class
// is left or a band is not finite (a threshold near the doubles' end): no reader could use it.
bool referenceText(const FleetJudgement& judgement, const FleetRule& rule, std::string& text,
                   std::vector<std::string>& leftOut, std::string& problem);

// The classes of a reference document; false, with problem naming the entry, where the text is
// not one, or an entry could judge nothing or be read two ways (a class without figures, a class
// or a figure given twice).
bool readReference(const std::string& text, std::vector<ReferenceClass>& classes, std::string& problem);
