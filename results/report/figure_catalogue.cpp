// The catalogue is the block patterns' own list of figures: one list, filled in once.
#include "results/report/figure_catalogue.h"

#include "disk/record_size_steps.h"
#include "results/report/block_patterns.h"

std::string_view programName(Program program)
{
    return program == Program::Orvane ? "orvane" : "veskar";
}

std::optional<Program> programNamed(std::string_view name)
{
    if (name == "orvane")
        return Program::Orvane;
    if (name == "veskar")
        return Program::Veskar;
    return std::nullopt;
}

const std::vector<FigureKind>& figureCatalogue(Program program)
{
    return program == Program::Orvane ? diskBlockTemplate().figures : systemBlockTemplate().figures;
}

const FigureKind* findFigureKind(Program program, std::string_view name, std::string_view recordSize,
                                 std::string_view unit)
{
    if (program == Program::Veskar && name == calibrationFigureKind().name && unit == calibrationFigureKind().unit &&
        recordSize.empty())
        return &calibrationFigureKind();
    for (const FigureKind& kind : figureCatalogue(program))
        if (kind.name == name && kind.recordSize == recordSize && kind.unit == unit)
            return &kind;
    return nullptr;
}

const std::vector<std::string>& recordSizeNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const std::int32_t size : stepRecordSizes)
            list.push_back(std::to_string(size));
        return list;
    }();
    return names;
}
