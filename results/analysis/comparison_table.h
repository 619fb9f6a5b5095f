// The comparison written out: tables for a person (the narrow one fits 100 columns with every
// figure our programs print) and a JSON document for a program.
#pragma once

#include <string>

#include "results/analysis/comparison.h"

std::string narrowComparisonTable(const Comparison& comparison, const CompareRule& rule);
std::string wideComparisonTable(const Comparison& comparison, const CompareRule& rule);
std::string comparisonJson(const Comparison& comparison, const CompareRule& rule);
