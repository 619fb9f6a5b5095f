// The SVG chart as a reader of it sees it: well-formed XML whose marks carry exactly the figures
// they were drawn from, placed monotonically in those figures, with the regimes beside them and
// one legend entry per input that stays distinguishable for twenty inputs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "results/chart/svg_chart.h"
#include "testing/xml_document.h"

namespace {

// Input i, pass kind k, record size step r: a rate that differs for every mark.
double diskRate(int input, int kind, int step)
{
    return 40.0 * (1 << step) * (1.0 + 0.3 * kind) * (1.0 + 0.11 * input);
}

double systemRate(int input, int row)
{
    return 1e7 * (row + 1) * (row + 1) * (1.0 + 0.07 * input);
}

ChartData chartOf(int inputs, bool disk, bool system)
{
    ChartData data;
    data.title = "Results & <test> \"chart\"";
    for (int i = 0; i < inputs; ++i) {
        data.inputLabels.push_back("host" + std::to_string(i) + " <D> & 10 MB");
        if (disk) {
            DiskSeries series;
            series.input = i;
            series.regime = "page cache";
            for (int k = 0; k < chartPassKindCount; ++k)
                for (int r = 0; r < chartRecordSizeCount; ++r)
                    if (!(k == 3 && r == 5))  // one pass below resolution in every input
                        series.rates[k][r] = RateRange{diskRate(i, k, r), diskRate(i, k, r) * 0.9, diskRate(i, k, r) * 1.2};
            data.disk.push_back(series);
        }
        if (system) {
            SystemSeries series;
            series.input = i;
            for (int row = 0; row < chartSystemRowCount; ++row) {
                series.rates[row] = RateRange{systemRate(i, row), systemRate(i, row), systemRate(i, row)};
                series.regimes[row] = row < 4 ? "core" : "L2";
            }
            data.system.push_back(series);
        }
    }
    return data;
}

XmlDocument parsed(const ChartData& data)
{
    XmlDocument document = parseXml(svgChart(data));
    EXPECT_EQ(document.error, "");
    return document;
}

double numberOf(const XmlElement& element, const char* key)
{
    return std::strtod(element.attribute(key).c_str(), nullptr);
}

// The centre of a point marker, whatever its shape.
double centreY(const XmlElement& element)
{
    return element.name == "circle" ? numberOf(element, "cy") : numberOf(element, "data-cy");
}

double centreX(const XmlElement& element)
{
    return element.name == "circle" ? numberOf(element, "cx") : numberOf(element, "data-cx");
}

std::vector<const XmlElement*> marksOf(const XmlElement& root, const std::string& panel)
{
    std::vector<const XmlElement*> marks;
    for (const XmlElement* element : allElements(root))
        if (element->attribute("data-panel") == panel)
            marks.push_back(element);
    return marks;
}

TEST(SvgChart, IsWellFormedXmlWithTheTitleAndLabelsEscaped)
{
    const XmlDocument document = parsed(chartOf(3, true, true));
    ASSERT_TRUE(document.root);
    EXPECT_EQ(document.root->name, "svg");
    EXPECT_EQ(document.root->attribute("width"), "800");
    EXPECT_EQ(document.root->attribute("height"), "500");
    std::set<std::string> texts;
    for (const XmlElement* element : allElements(*document.root))
        texts.insert(element->text);
    EXPECT_TRUE(texts.count("Results & <test> \"chart\""));
    EXPECT_TRUE(texts.count("host1 <D> & 10 MB"));
    EXPECT_TRUE(texts.count("megabytes per second (log scale)"));
    EXPECT_TRUE(texts.count("record size in bytes (log scale, K = 1024)"));
    EXPECT_TRUE(texts.count("operations per second (log scale)"));
}

TEST(SvgChart, EveryDiskPointCarriesItsRateAndHigherRatesSitHigher)
{
    const XmlDocument document = parsed(chartOf(3, true, false));
    const auto points = marksOf(*document.root, "orvane");
    ASSERT_EQ(points.size(), 3u * (4 * 6 - 1));
    for (const XmlElement* point : points) {
        const int input = std::atoi(point->attribute("data-series").c_str());
        const int kind = std::atoi(point->attribute("data-pass").c_str());
        const int size = std::atoi(point->attribute("data-record-size").c_str());
        int step = 0;
        while (chartRecordSizes()[static_cast<std::size_t>(step)] != size)
            ++step;
        EXPECT_DOUBLE_EQ(numberOf(*point, "data-value"), diskRate(input, kind, step))
            << "input " << input << " pass " << kind << " size " << size;
    }
    for (const XmlElement* a : points)
        for (const XmlElement* b : points) {
            if (a->attribute("data-pass") != b->attribute("data-pass"))
                continue;
            if (numberOf(*a, "data-value") > numberOf(*b, "data-value")) {
                EXPECT_LT(centreY(*a), centreY(*b)) << "a higher rate must be drawn higher";
            }
            if (a->attribute("data-series") == b->attribute("data-series") &&
                numberOf(*a, "data-record-size") > numberOf(*b, "data-record-size")) {
                EXPECT_GT(centreX(*a), centreX(*b)) << "a larger record size must be drawn further right";
            }
        }
    int belowResolution = 0;
    for (const XmlElement* element : allElements(*document.root))
        belowResolution += element->attribute("class") == "below-resolution";
    EXPECT_EQ(belowResolution, 3);
}

TEST(SvgChart, FiguresOfAFewClockTicksAreDrawnHollow)
{
    ChartData data = chartOf(1, true, false);
    data.disk[0].rates[1][2]->coarse = true;
    const XmlDocument document = parsed(data);
    int hollow = 0;
    for (const XmlElement* point : marksOf(*document.root, "orvane"))
        if (point->attribute("fill") == "white") {
            ++hollow;
            EXPECT_EQ(point->attribute("data-pass"), "1");
            EXPECT_EQ(point->attribute("data-record-size"), "2048");
        }
    EXPECT_EQ(hollow, 1);
}

TEST(SvgChart, WhiskersSpanEachPointsMinimumAndMaximum)
{
    const XmlDocument document = parsed(chartOf(2, true, false));
    int whiskers = 0;
    for (const XmlElement* element : allElements(*document.root)) {
        if (element->attribute("class") != "whisker")
            continue;
        ++whiskers;
        ASSERT_EQ(element->children.size(), 3u);
        const XmlElement& line = *element->children[0];
        // The lower rate is drawn lower on the page: a larger y.
        EXPECT_GT(numberOf(line, "y1"), numberOf(line, "y2"));
        EXPECT_LT(numberOf(*element, "data-minimum"), numberOf(*element, "data-maximum"));
    }
    EXPECT_EQ(whiskers, 2 * (4 * 6 - 1));
}

TEST(SvgChart, EveryBarCarriesItsRateAndLongerBarsAreFaster)
{
    const XmlDocument document = parsed(chartOf(4, false, true));
    const auto bars = marksOf(*document.root, "veskar");
    ASSERT_EQ(bars.size(), 4u * 7);
    for (const XmlElement* bar : bars) {
        EXPECT_EQ(bar->name, "rect");
        EXPECT_DOUBLE_EQ(numberOf(*bar, "data-value"),
                         systemRate(std::atoi(bar->attribute("data-series").c_str()),
                                    std::atoi(bar->attribute("data-row").c_str())));
    }
    for (const XmlElement* a : bars)
        for (const XmlElement* b : bars)
            if (numberOf(*a, "data-value") > numberOf(*b, "data-value")) {
                EXPECT_GT(numberOf(*a, "width"), numberOf(*b, "width"));
            }
    EXPECT_TRUE(marksOf(*document.root, "orvane").empty()) << "no disk panel without orvane inputs";
}

TEST(SvgChart, RegimesAreShownBesideWhatTheyDescribe)
{
    ChartData data = chartOf(2, true, true);
    data.disk[1].regime = "device";
    data.system[1].regimes[5] = "L3";
    const XmlDocument document = parsed(data);
    std::multiset<std::string> regimes;
    for (const XmlElement* element : allElements(*document.root))
        if (element->attribute("class").find("regime") != std::string::npos)
            regimes.insert(element->text);
    EXPECT_EQ(regimes.count("page cache"), 1u) << "beside the first series";
    EXPECT_EQ(regimes.count("device"), 1u) << "beside the second series";
    EXPECT_EQ(regimes.count("core"), 4u) << "once per processor row";
    EXPECT_EQ(regimes.count("L2"), 2u + 1u) << "shared rows once, the copy row beside its bar";
    EXPECT_EQ(regimes.count("L3"), 1u);
}

TEST(SvgChart, TwentyInputsGetTwentyDistinctLegendEntries)
{
    const ChartData data = chartOf(20, true, true);
    const XmlDocument document = parsed(data);
    EXPECT_EQ(chartSizeFor(data).width, 800);
    EXPECT_GT(chartSizeFor(data).height, 500) << "the legend's extra rows are added below";
    std::set<std::pair<std::string, std::string>> looks;
    int entries = 0;
    for (const XmlElement* element : allElements(*document.root)) {
        if (element->attribute("class") != "legend-entry")
            continue;
        ++entries;
        for (const auto& child : element->children)
            if (child->attribute("data-legend") == "1")
                looks.insert({child->name, child->attribute("fill")});
    }
    EXPECT_EQ(entries, 20);
    EXPECT_EQ(looks.size(), 20u) << "colour and marker shape together tell every input apart";
    double legendTop = 1e9;
    double lowestMark = 0;
    for (const XmlElement* element : allElements(*document.root)) {
        if (element->attribute("data-legend") == "1")
            legendTop = std::min(legendTop, centreY(*element));
        if (element->attribute("data-panel") == "orvane")
            lowestMark = std::max(lowestMark, centreY(*element));
    }
    EXPECT_LT(lowestMark, legendTop) << "the legend does not cover the plots";
}

}  // namespace
