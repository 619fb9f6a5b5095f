// The comparison written out: tables for a person (the narrow one fits 100 columns with every
// figure our programs print) and a JSON document for a program.
#pragma once

#include <string>

#include "results/analysis/comparison.h"

// A figure's verdict as every output writes it: "slower", "same (< 3.2 %)", ...
std::string verdictText(const FigureComparison& figure);

std::string narrowComparisonTable(const Comparison& comparison, const CompareRule& rule);
std::string wideComparisonTable(const Comparison& comparison, const CompareRule& rule);
std::string comparisonJson(const Comparison& comparison, const CompareRule& rule);
