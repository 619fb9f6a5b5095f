// The blocks benchlog reads, line by line, as the writers print them: each line's format (taken
// from the writers' own format headers) and where its fields go in the Report.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "results/report/figure_catalogue.h"
#include "results/report/line_pattern.h"
#include "results/report/report.h"

enum class FieldUse { Ignored, FileMb, Drive, Started, Figure };

struct FieldTarget {
    FieldUse use = FieldUse::Ignored;
    int figureSlot = -1;  // index into BlockTemplate::figures when use is Figure
};

struct TemplateLine {
    std::string format;  // one line of a format, without its "\n"; empty for an empty line
    CompiledFormat compiled;  // the same, ready for the matcher
    std::string name;    // how a message names the line: "the 'Random Reads:' row"
    FieldTarget fields[maxLineFields];
};

struct BlockTemplate {
    Program program = Program::Orvane;
    std::vector<TemplateLine> lines;  // from the heading to the block's last line
    std::span<const FigureKind> figures;  // the program's figure catalogue, in CSV order
};

const BlockTemplate& diskBlockTemplate();
const BlockTemplate& systemBlockTemplate();

// The calibration line veskar prints before its report, and the figure it gives.
const std::string& calibrationLineFormat();
const CompiledFormat& calibrationLineProgram();
Figure calibrationFigure();
