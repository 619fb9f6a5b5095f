// The catalogue is the figure table's rows, each orvane row per record size spread over the six
// sizes: one list, filled in once and then linked (each rate to its seconds, each seconds to its
// rates), that the block patterns point their fields into.
#include "results/report/figure_catalogue.h"

#include "disk/record_size_steps.h"
#include "results/report/figure_table.h"
#include "system/credited_work.h"

namespace {

// A rate's work where the program fixes the test's count whatever the run measured.
double fixedWorkOf(const FigureRow& row)
{
    // Every orvane row credits None, so its pass number never reaches the cast to SystemTest
    // below; wholeRun is -1 and must not index the entries.
    if (row.credited == CreditedPart::None || row.part == wholeRun)
        return 0.0;
    const SystemTest test = static_cast<SystemTest>(row.part);
    if (!countIsFixed(test))
        return 0.0;
    // These are the counts the program sets, not a run's, so the result can be stored once in the
    // catalogue.
    SystemTimings counts;
    setTestCounts(counts);
    const CreditedWork work = creditedWork(test, counts.entries[test].count);
    return row.credited == CreditedPart::Operations ? work.operations : work.bytes;
}

// The entries are linked where they lie, once the list is whole: a vector's move keeps its
// elements where they are, so the links hold in the catalogue that keeps the list.
template <std::size_t rowCount>
std::vector<FigureKind> catalogueOf(Program program, const FigureRow (&rows)[rowCount])
{
    std::vector<FigureKind> kinds;
    for (const FigureRow& row : rows) {
        if (!row.perRecordSize) {
            kinds.push_back(figureKindOf(program, row, ""));
            continue;
        }
        for (const std::string& size : recordSizeNames())
            kinds.push_back(figureKindOf(program, row, size));
    }
    for (FigureKind& rate : kinds) {
        if (rate.row->seconds == noSeconds)
            continue;
        for (FigureKind& seconds : kinds)
            if (seconds.row == &rows[rate.row->seconds] && seconds.recordSize == rate.recordSize) {
                rate.seconds = &seconds;
                seconds.rates.push_back(&rate);
            }
    }
    return kinds;
}

}  // namespace

FigureKind figureKindOf(Program program, const FigureRow& row, const std::string& recordSize)
{
    FigureKind kind;
    kind.program = program;
    kind.name = row.name;
    kind.recordSize = recordSize;
    kind.unit = row.unit;
    kind.decimals = row.decimals;
    kind.isSeconds = unitIsBetterLower(kind.unit);
    kind.row = &row;
    kind.group = row.group;
    kind.startPhase = row.startPhase;
    kind.fixedWork = fixedWorkOf(row);
    return kind;
}

bool unitIsBetterLower(std::string_view unit)
{
    return unit == "s";
}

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

// Both lists are built on the first call, whichever program is asked for, and never change
// afterwards, so pointers into them stay valid.
const std::vector<FigureKind>& figureCatalogue(Program program)
{
    static const std::vector<FigureKind> orvane = catalogueOf(Program::Orvane, figure_table::orvaneRows);
    static const std::vector<FigureKind> veskar = catalogueOf(Program::Veskar, figure_table::veskarRows);
    return program == Program::Orvane ? orvane : veskar;
}

const FigureKind* findFigureKind(Program program, std::string_view name, std::string_view recordSize,
                                 std::string_view unit)
{
    // The calibration's row stands outside veskarRows, so the search below would not find it.
    if (program == Program::Veskar && name == calibrationFigureKind().name && unit == calibrationFigureKind().unit &&
        recordSize.empty())
        return &calibrationFigureKind();
    // The unit is part of the key: null_loop, for one, has a row in "s" and another in "op/s".
    for (const FigureKind& kind : figureCatalogue(program))
        if (kind.name == name && kind.recordSize == recordSize && kind.unit == unit)
            return &kind;
    return nullptr;
}

const FigureKind* spanSecondsOf(const FigureKind& kind)
{
    return kind.isSeconds ? &kind : kind.seconds;
}

const FigureKind& atRecordSize(const FigureKind& kind, std::string_view recordSize)
{
    for (const FigureKind& other : figureCatalogue(kind.program))
        if (other.row == kind.row && other.recordSize == recordSize)
            return other;
    return kind;
}

const FigureKind& calibrationFigureKind()
{
    static const FigureKind kind = figureKindOf(Program::Veskar, figure_table::calibrationRow, "");
    return kind;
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
