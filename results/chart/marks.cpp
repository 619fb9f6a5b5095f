// Colours and shapes are chosen so that twenty series stay apart in print and on screen.
#include "results/chart/marks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Okabe and Ito's palette, which readers with any common colour-vision deficiency can tell apart;
// its yellow is left out, it vanishes on white. Beyond eight inputs the marker shape and the line
// dashes change as well, so twenty inputs stay distinguishable.
const char* const palette[] = {"#0072B2", "#E69F00", "#009E73", "#CC79A7", "#56B4E9", "#D55E00", "#000000", "#999999"};
// The number of entries in palette; the two change together, since colourOf takes its index from a
// remainder by this number.
constexpr int paletteSize = 8;
// One dash pattern per marker shape, so this list has shapeCount entries; the first is empty
// because the first eight series are drawn solid.
const char* const dashes[] = {"", "6 3", "2 2", "8 3 2 3"};
constexpr int shapeCount = 4;

}  // namespace

// Series count from 0. A negative one would leave a negative remainder and index before the
// palette.
const char* colourOf(int series)
{
    return palette[series % paletteSize];
}

// The shape changes once per full round of colours: series 3, 11 and 19 share a colour but get
// shapes 0, 1 and 2. Colour and shape together repeat from series 32 on.
int shapeOf(int series)
{
    return (series / paletteSize) % shapeCount;
}

// The text starts with a space, so it can follow another attribute directly; for shape 0 it is
// empty and the line stays solid.
std::string dashesOf(int series)
{
    return shapeOf(series) > 0 ? std::string(" stroke-dasharray=\"") + dashes[shapeOf(series)] + "\"" : "";
}

// Draws the series' shape centred on (x, y). The attributes go into the element as they are, so
// their values must already be escaped for XML.
void marker(Svg& svg, int series, double x, double y, const std::string& attributes, double radius, bool hollow)
{
    const std::string paint = hollow ? std::string("fill=\"white\" stroke=\"") + colourOf(series) + "\" stroke-width=\"1.4\" "
                                     : std::string("fill=\"") + colourOf(series) + "\" stroke=\"white\" stroke-width=\"0.8\" ";
    // Only a circle states its centre itself; these attributes give it alike for every shape, so
    // the drawn position can be read back without working it out from corners.
    const std::string centre = "data-cx=\"" + coordinate(x) + "\" data-cy=\"" + coordinate(y) + "\" ";
    const double r = radius;
    auto point = [](double px, double py) { return coordinate(px) + "," + coordinate(py) + " "; };
    // The factors on r keep the shapes about equally heavy: the square's side of 1.8 r gives an
    // area of 3.24 r², the diamond 3.13 r², against the circle's 3.14 r².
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

// The reason in why is used for a bound alone, where it opens the clause; the other estimators
// ignore it.
std::string estimatorWords(const RateEstimate& rate, const std::string& why)
{
    const std::string runs = std::to_string(rate.runs) + (rate.runs == 1 ? " run" : " runs");
    std::string words = std::string(estimatorName(rate.estimator)) + ": ";
    switch (rate.estimator) {
    case Estimator::Median:
        words += "the median of " + runs + ", its interval from their order statistics";
        break;
    case Estimator::MeanTicks:
        words += "the mean of " + runs + "' whole clock ticks, its interval one that holds for whole ticks";
        break;
    case Estimator::Bound:
        words += why + ", so over " + runs + " only limits are known, no figure";
        break;
    }
    if (!rate.hasInterval())
        words += "; one run gives no interval";
    return words;
}

// No space at either end: callers put their own separators around it. drawInterval and drawBand
// both use it, so their marks carry the same set of data- attributes.
std::string estimateAttributes(const RateEstimate& rate)
{
    return "data-value=\"" + exactNumber(rate.estimate) + "\" data-low=\"" + exactNumber(rate.low) + "\" data-high=\"" +
           exactNumber(rate.high) + "\" data-estimator=\"" + std::string(estimatorName(rate.estimator)) +
           "\" data-runs=\"" + std::to_string(rate.runs) + "\"";
}

// lowAt and highAt are pixel positions along the value axis, across the fixed position on the
// other one. Vertical with across 100, lowAt 200 and highAt 150, the bar runs from (100, 200) to
// (100, 150), and its low cap from (97.5, 200) to (102.5, 200).
void drawInterval(Svg& svg, const RateEstimate& rate, bool vertical, double across, double lowAt, double highAt,
                  bool openEnded, const std::string& stroke)
{
    const std::string style = "stroke=\"" + stroke + "\" stroke-width=\"1\"";
    // (along, across) to page coordinates.
    auto x = [&](double along, double side) { return vertical ? across + side : along; };
    auto y = [&](double along, double side) { return vertical ? along : across + side; };
    svg.add("<g class=\"interval\" " + estimateAttributes(rate) + ">");
    svg.line(x(lowAt, 0), y(lowAt, 0), x(highAt, 0), y(highAt, 0), style);
    svg.line(x(lowAt, -2.5), y(lowAt, -2.5), x(lowAt, 2.5), y(lowAt, 2.5), style);
    if (openEnded) {
        // An arrow head pointing on: the interval has no end on this side.
        const double back = highAt > lowAt ? -4.5 : 4.5;
        // The tip sits at highAt and the base 4.5 px back towards lowAt, whichever way the axis
        // runs: on a vertical axis with highAt 150 above lowAt 200, the base lies at 154.5.
        svg.add("<polygon points=\"" + coordinate(x(highAt, 0)) + "," + coordinate(y(highAt, 0)) + " " +
                coordinate(x(highAt + back, -2.5)) + "," + coordinate(y(highAt + back, -2.5)) + " " +
                coordinate(x(highAt + back, 2.5)) + "," + coordinate(y(highAt + back, 2.5)) + "\" fill=\"" + stroke +
                "\"/>");
    } else {
        svg.line(x(highAt, -2.5), y(highAt, -2.5), x(highAt, 2.5), y(highAt, 2.5), style);
    }
    svg.add("</g>");
}

void drawBand(Svg& svg, int series, const Box& strip, const RateEstimate& rate, const std::string& tooltip,
              const std::string& attributes)
{
    // SVG does not allow a negative height, so a strip whose bottom lies above its top is drawn
    // with height 0. The width is not held this way. The tooltip is escaped here, the attributes
    // are not.
    svg.add("<rect class=\"below-print\" x=\"" + coordinate(strip.left) + "\" y=\"" + coordinate(strip.top) +
            "\" width=\"" + coordinate(strip.right - strip.left) + "\" height=\"" +
            coordinate(std::max(0.0, strip.bottom - strip.top)) + "\" fill=\"" + colourOf(series) +
            "\" fill-opacity=\"0.22\" stroke=\"" + colourOf(series) + "\" stroke-width=\"0.8\" stroke-dasharray=\"2 2\" " +
            "data-series=\"" + std::to_string(series) + "\" " + attributes + " " + estimateAttributes(rate) + "><title>" + xmlText(tooltip) +
            "</title></rect>");
}

// An empty result can mean that there are no regimes, that two differ, or that all are empty; the
// caller cannot tell these apart.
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
    // A list searched in order rather than a map, so the regimes come out in the order they first
    // appear: "b", "", "a", "b" gives "b (2), a (1)". Empty ones are not counted, and nothing but
    // empty ones gives an empty text.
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
