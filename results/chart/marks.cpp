// Colours and shapes are chosen so that twenty series stay apart in print and on screen.
#include "results/chart/marks.h"

#include <algorithm>

namespace {

// Okabe and Ito's palette, which readers with any common colour-vision deficiency can tell apart;
// its yellow is left out, it vanishes on white. Beyond eight inputs the marker shape and the line
// dashes change as well, so twenty inputs stay distinguishable.
const char* const palette[] = {"#0072B2", "#E69F00", "#009E73", "#CC79A7", "#56B4E9", "#D55E00", "#000000", "#999999"};
constexpr int paletteSize = 8;
const char* const dashes[] = {"", "6 3", "2 2", "8 3 2 3"};
constexpr int shapeCount = 4;

}  // namespace

const char* colourOf(int series)
{
    return palette[series % paletteSize];
}

int shapeOf(int series)
{
    return (series / paletteSize) % shapeCount;
}

std::string dashesOf(int series)
{
    return shapeOf(series) > 0 ? std::string(" stroke-dasharray=\"") + dashes[shapeOf(series)] + "\"" : "";
}

void marker(Svg& svg, int series, double x, double y, const std::string& attributes, double radius, bool hollow)
{
    const std::string paint = hollow ? std::string("fill=\"white\" stroke=\"") + colourOf(series) + "\" stroke-width=\"1.4\" "
                                     : std::string("fill=\"") + colourOf(series) + "\" stroke=\"white\" stroke-width=\"0.8\" ";
    const std::string centre = "data-cx=\"" + coordinate(x) + "\" data-cy=\"" + coordinate(y) + "\" ";
    const double r = radius;
    auto point = [](double px, double py) { return coordinate(px) + "," + coordinate(py) + " "; };
    switch (shapeOf(series)) {
    case 0:
        svg.add("<circle class=\"point\" cx=\"" + coordinate(x) + "\" cy=\"" + coordinate(y) + "\" r=\"" +
                coordinate(r) + "\" " + paint + centre + attributes + "/>");
        break;
    case 1:
        svg.add("<rect class=\"point\" x=\"" + coordinate(x - r * 0.9) + "\" y=\"" + coordinate(y - r * 0.9) +
                "\" width=\"" + coordinate(r * 1.8) + "\" height=\"" + coordinate(r * 1.8) + "\" " + paint + centre +
                attributes + "/>");
        break;
    case 2:
        svg.add("<polygon class=\"point\" points=\"" + point(x, y - r * 1.2) + point(x + r * 1.15, y + r * 0.85) +
                point(x - r * 1.15, y + r * 0.85) + "\" " + paint + centre + attributes + "/>");
        break;
    default:
        svg.add("<polygon class=\"point\" points=\"" + point(x, y - r * 1.25) + point(x + r * 1.25, y) +
                point(x, y + r * 1.25) + point(x - r * 1.25, y) + "\" " + paint + centre + attributes + "/>");
    }
}

std::string sharedRegime(const std::vector<std::string>& regimes)
{
    if (regimes.empty())
        return "";
    for (const std::string& regime : regimes)
        if (regime != regimes.front())
            return "";
    return regimes.front();
}

std::string regimeCounts(const std::vector<std::string>& regimes)
{
    std::vector<std::pair<std::string, int>> counts;
    for (const std::string& regime : regimes) {
        if (regime.empty())
            continue;
        auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == regime; });
        if (found == counts.end())
            counts.push_back({regime, 1});
        else
            ++found->second;
    }
    std::string text;
    for (const auto& [regime, count] : counts)
        text += (text.empty() ? "" : ", ") + regime + " (" + std::to_string(count) + ")";
    return text;
}
