// The comparison written out: tables for a person (the narrow one fits 100 columns with every
// figure our programs print) and a JSON document for a program. The tables are built here once
// as data, beside the judgement, and rendered by formats/table.h: compare's text from them, the
// page's table from the wide one, so the terminal and the page cannot disagree.
#pragma once

#include <string>

#include "results/analysis/comparison.h"
#include "results/formats/table.h"

// A figure's verdict as every output writes it: "slower", "same (< 3.2 %)", ...
std::string verdictText(const FigureComparison& figure);
// A change as the tables and the page write it: "+3.2 %", "+inf %", "" for none.
std::string changePercentText(const std::optional<double>& change);
// A figure's whole name: build (or program), file size, figure, record size and unit.
std::string figureKeyText(const FigureKey& key);

// The narrow table: a section per build (or program) and file size, each opened by a heading row
// of its name and the columns' names, and the notes that say what the columns hold.
Table narrowComparison(const Comparison& comparison, const CompareRule& rule);
// The wide table: one column per field, one row per figure marked with its verdict's word.
Table wideComparison(const Comparison& comparison, const CompareRule& rule);

// The tables' text as compare writes it: the builds chosen above, the figures of one side only
// below.
std::string narrowComparisonTable(const Comparison& comparison, const CompareRule& rule);
std::string wideComparisonTable(const Comparison& comparison, const CompareRule& rule);
std::string comparisonJson(const Comparison& comparison, const CompareRule& rule);
