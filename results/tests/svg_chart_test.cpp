// The SVG chart as a reader of it sees it: well-formed XML whose marks carry exactly the figures
// they were drawn from, placed monotonically in those figures, with the regimes beside them and
// explained in a key, texts that fit where they are drawn, axes that hold any double, and one
// legend entry per input that stays distinguishable for twenty inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "results/analysis/regime.h"
#include "results/chart/log_axis.h"
#include "results/chart/svg_chart.h"
#include "results/chart/svg_writer.h"
#include "testing/xml_document.h"

namespace {

// Input i, pass kind k, record size step r: a rate that differs for every mark.
double diskRate(int input, int kind, int step)
{
    // Each step of the record size doubles the rate. Input 1, pass kind 2, step 3 gives 40 * 8 *
    // 1.6 * 1.11 = 568.32. The tests call this again with what a mark says of itself, so a change
    // of the formula needs no change in them.
    return 40.0 * (1 << step) * (1.0 + 0.3 * kind) * (1.0 + 0.11 * input);
}

double systemRate(int input, int row)
{
    // Grows with the square of the row, from 1e7 in row 0 to 4.9e8 in row 6 for input 0, so the
    // bars spread over more than a decade of the log axis.
    return 1e7 * (row + 1) * (row + 1) * (1.0 + 0.07 * input);
}

// An estimate of 20 runs with an interval of -10 % and +20 %.
RateEstimate estimateOf(double rate, Estimator estimator = Estimator::MeanTicks)
{
    RateEstimate estimate;
    estimate.estimate = rate;
    estimate.low = rate * 0.9;
    estimate.high = rate * 1.2;
    estimate.estimator = estimator;
    // More than one run is needed for an interval to be drawn; tests of the single-run case set
    // this to 1 afterwards.
    estimate.runs = 20;
    return estimate;
}

// A rate known only from below: a pass the report prints too coarsely.
RateEstimate leastOf(double rate)
{
    // The Bound estimator alone does not keep a pass out of its plot, since chartOf gives it to
    // the plotted passes as well. What sets this one apart is atLeast together with the open upper
    // end; the low end stays at 0.9 of the rate.
    RateEstimate estimate = estimateOf(rate, Estimator::Bound);
    estimate.atLeast = true;
    estimate.high = INFINITY;
    return estimate;
}

// Every record size drawn; random reads printed too coarsely in every input, so they get no plot
// of their own; sequential reads at 16384 bytes too coarsely, a band in their plot.
constexpr int hiddenPass = 3;
constexpr int bandPass = 1;
// Index 5 is the last of the six record sizes, 16384 bytes. The band test also writes that size
// out as text, so the two must change together.
constexpr int bandStep = 5;

// Builds the data most chart tests start from: every input has a label and, as asked, a series in
// either panel or both. Tests then overwrite single rates or regimes, so the defaults here are
// chosen to be plain: one disk regime for all inputs and full sets of rates.
ChartData chartOf(int inputs, bool disk, bool system)
{
    ChartData data;
    // Holds the characters XML reserves, so that the title can be read back only if it was
    // escaped.
    data.title = "Results & <test> \"chart\"";
    for (int i = 0; i < inputs; ++i) {
        data.inputLabels.push_back("host" + std::to_string(i) + " <D> & 10 MB");
        if (disk) {
            DiskSeries series;
            // A series names its input by index, and the marks repeat it as data-series, which is
            // how a test finds the rate a mark should have.
            series.input = i;
            series.regime = "page cache";
            for (int r = 0; r < chartRecordSizeCount; ++r) {
                // Kind 4, one past the four single passes, stands for the passes of a record size
                // together; passOf returns the same number for those marks.
                series.recordSizes[r] = estimateOf(diskRate(i, 4, r));
                // Pass kind 3 is known only from below at every size and kind 1 only at step 5.
                // That leaves 6 + 5 + 6 = 17 single-pass points for each input.
                for (int k = 0; k < chartPassKindCount; ++k)
                    series.passes[k][r] = k == hiddenPass || (k == bandPass && r == bandStep)
                                              ? leastOf(diskRate(i, k, r))
                                              : estimateOf(diskRate(i, k, r), Estimator::Bound);
            }
            data.disk.push_back(series);
        }
        if (system) {
            SystemSeries series;
            series.input = i;
            for (int row = 0; row < chartSystemRowCount; ++row) {
                series.rates[row] = estimateOf(systemRate(i, row));
                // Rows 0 to 3 are "core" and rows 4 to 6 "L2", the same for every input; the test
                // of the regimes counts on this split.
                series.regimes[row] = row < 4 ? "core" : "L2";
            }
            data.system.push_back(series);
        }
    }
    return data;
}

// A chart that is not well formed fails the calling test here, with the parser's message, whatever
// the test is about. The element pointers that the helpers below return point into the document,
// so callers keep it in a local variable for as long as they use them.
XmlDocument parsed(const ChartData& data)
{
    XmlDocument document = parseXml(svgChart(data));
    EXPECT_EQ(document.error, "");
    return document;
}

double numberOf(const XmlElement& element, const char* key)
{
    // strtod reads "inf" as infinity, which the open ends of intervals rely on, and gives 0 for
    // text that is not a number.
    return std::strtod(element.attribute(key).c_str(), nullptr);
}

// The centre of a point marker, whatever its shape.
double centreY(const XmlElement& element)
{
    // SVG gives only the circle a centre of its own; the other marker shapes carry theirs in data
    // attributes.
    return element.name == "circle" ? numberOf(element, "cy") : numberOf(element, "data-cy");
}

double centreX(const XmlElement& element)
{
    return element.name == "circle" ? numberOf(element, "cx") : numberOf(element, "data-cx");
}

// Collects the elements tagged with the panel's program name. Frames, texts and groups without the
// tag do not count, so the size of the result can be compared with the number of marks expected.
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
    // Three legend entries still fit the plain height of 500; the test with twenty inputs expects
    // more.
    EXPECT_EQ(document.root->attribute("height"), "500");
    // The parser has already turned entities back into characters. An unescaped title would fail
    // to parse, and one escaped twice would read "&amp;" here, so finding the raw text rules out
    // both.
    std::set<std::string> texts;
    for (const XmlElement* element : allElements(*document.root))
        texts.insert(element->text);
    EXPECT_TRUE(texts.count("Results & <test> \"chart\""));
    EXPECT_TRUE(texts.count("host1 <D> & 10 MB"));
    EXPECT_TRUE(texts.count("megabytes moved per second (log scale)"));
    EXPECT_TRUE(texts.count("plain MB/s moved, not the report's credited KB/s; all inputs: page cache"))
        << "the chart says which of the two rates it draws";
    EXPECT_TRUE(texts.count("record size in bytes (log scale, K = 1024)"));
    EXPECT_TRUE(texts.count("operations per second (log scale)"));
}

// The step of a record size.
int stepOf(int recordSize)
{
    int step = 0;
    // A linear search through the table of sizes, so 2048 gives 2. The size must be in the table,
    // since nothing else ends the loop.
    while (chartRecordSizes()[static_cast<std::size_t>(step)] != recordSize)
        ++step;
    return step;
}

// The pass of a mark, or 4 for the record sizes' four passes together.
int passOf(const XmlElement& element)
{
    const std::string pass = element.attribute("data-pass");
    return pass.empty() ? 4 : std::atoi(pass.c_str());
}

TEST(SvgChart, EveryDiskPointCarriesItsRateAndHigherRatesSitHigher)
{
    const XmlDocument document = parsed(chartOf(3, true, false));
    // Three inputs with 6 points for the record sizes and 17 for the single passes make 69 in all.
    const auto points = marksOf(*document.root, "orvane");
    // Six record sizes, and the six of each pass drawn but the one band.
    ASSERT_EQ(points.size(), 3u * (6 + 3 * 6 - 1));
    for (const XmlElement* point : points) {
        const int input = std::atoi(point->attribute("data-series").c_str());
        const int kind = passOf(*point);
        const int size = std::atoi(point->attribute("data-record-size").c_str());
        // The expected rate is computed anew from the mark's own input, pass and size.
        // EXPECT_DOUBLE_EQ allows four units in the last place, so the attribute has to carry
        // nearly all digits of the double.
        EXPECT_DOUBLE_EQ(numberOf(*point, "data-value"), diskRate(input, kind, stepOf(size)))
            << "input " << input << " pass " << kind << " size " << size;
    }
    for (const XmlElement* a : points)
        for (const XmlElement* b : points) {
            // Heights can be compared only within one plot; marks of different passes lie in
            // different frames on the page.
            if (passOf(*a) != passOf(*b))
                continue;
            // Every pair comes up in both orders, so testing for greater alone covers it, and
            // equal rates are passed over. SVG's y grows downwards, hence the smaller y for the
            // higher rate.
            if (numberOf(*a, "data-value") > numberOf(*b, "data-value")) {
                EXPECT_LT(centreY(*a), centreY(*b)) << "a higher rate must be drawn higher";
            }
            if (a->attribute("data-series") == b->attribute("data-series") &&
                numberOf(*a, "data-record-size") > numberOf(*b, "data-record-size")) {
                EXPECT_GT(centreX(*a), centreX(*b)) << "a larger record size must be drawn further right";
            }
        }
}

// The frames of the plots: the rectangles drawn with the axis line and no fill.
std::vector<Box> framesOf(const XmlElement& root)
{
    std::vector<Box> frames;
    // The frames are recognised by their style alone, so a new axis colour in the chart has to be
    // entered here as well; until then the list is empty and the count of four fails.
    for (const XmlElement* element : allElements(root))
        if (element->name == "rect" && element->attribute("fill") == "none" && element->attribute("stroke") == "#555") {
            const double x = numberOf(*element, "x");
            const double y = numberOf(*element, "y");
            // A Box takes left, top, right and bottom, whereas the SVG rectangle gives a corner, a
            // width and a height.
            frames.push_back({x, y, x + numberOf(*element, "width"), y + numberOf(*element, "height")});
        }
    return frames;
}

std::string textOf(const XmlElement& root, const std::string& className)
{
    // Joins the text of the direct children only, for every element of the class, with a space
    // after each. The result is empty when the chart has no such element.
    std::string text;
    for (const XmlElement* element : allElements(root))
        if (element->attribute("class") == className)
            for (const auto& child : element->children)
                if (child->name == "text")
                    text += child->text + " ";
    return text;
}

// A pass the report prints too coarsely is never a point: a pass kind that is so in every input
// has no plot and is named in the strip, one that is so at some record size has a band there,
// and every point lies inside its plot, none on the axis' floor.
TEST(SvgChart, PassesBelowWhatTheReportPrintsAreABandNeverPointsOnTheFloor)
{
    const XmlDocument document = parsed(chartOf(2, true, false));
    std::set<std::string> titles;
    for (const XmlElement* element : allElements(*document.root))
        titles.insert(element->text);
    EXPECT_TRUE(titles.count("Sequential writes"));
    EXPECT_TRUE(titles.count("Sequential reads"));
    EXPECT_FALSE(titles.count("Random reads")) << "no plot for a pass kind printed too coarsely throughout";
    const std::string strip = textOf(*document.root, "below-print-strip");
    EXPECT_NE(strip.find("Below what the report prints"), std::string::npos) << strip;
    EXPECT_NE(strip.find("Random reads"), std::string::npos) << strip;
    EXPECT_NE(strip.find("Pale columns"), std::string::npos) << strip;

    int bands = 0;
    for (const XmlElement* element : allElements(*document.root)) {
        if (element->attribute("class") != "below-print")
            continue;
        ++bands;
        EXPECT_EQ(element->attribute("data-pass"), std::to_string(bandPass));
        EXPECT_EQ(element->attribute("data-record-size"), std::to_string(chartRecordSizes()[bandStep]));
        // Checked with ASSERT because front() on an empty vector is undefined. The first child is
        // the band's tooltip, which must word the rate as a lower limit.
        ASSERT_FALSE(element->children.empty());
        EXPECT_NE(element->children.front()->text.find("at least"), std::string::npos);
    }
    EXPECT_EQ(bands, 2) << "one band per input";

    const std::vector<Box> frames = framesOf(*document.root);
    // A hidden pass kind leaves no empty frame behind: one plot for the record sizes and three of
    // the four pass kinds.
    ASSERT_EQ(frames.size(), 4u) << "the record sizes' plot and three pass plots";
    for (const XmlElement* point : marksOf(*document.root, "orvane")) {
        EXPECT_NE(passOf(*point), hiddenPass);
        EXPECT_FALSE(passOf(*point) == bandPass && point->attribute("data-record-size") == "16384");
        const double x = centreX(*point);
        const double y = centreY(*point);
        bool inside = false;
        // A point may lie in any one of the frames. The margin of 1 at top and bottom is what
        // catches a rate clamped to the axis, because such a point would sit exactly on the frame.
        for (const Box& frame : frames)
            inside = inside || (x > frame.left && x < frame.right && y > frame.top + 1 && y < frame.bottom - 1);
        EXPECT_TRUE(inside) << "a point at " << x << ", " << y << " on or outside its plot's frame";
    }
}

// Every mark and its interval carry the estimate they were drawn from, and the interval's ends
// sit where the axis puts those rates: below and above the mark, or reaching the axis' end with
// an arrow where the interval has none; the tooltip names the estimator. One run draws none.
TEST(SvgChart, MarksAndIntervalEndsAreTheEstimates)
{
    struct IntervalCase {
        const char* what;
        RateEstimate rate;
        bool interval;
        bool arrow;
        const char* tooltip;
    };
    // The intervals follow from estimateOf: 300 gives 270 to 360. Here only the upper end is
    // opened, so the low end of 270 must still be drawn.
    RateEstimate open = estimateOf(300);
    open.high = INFINITY;
    RateEstimate single = estimateOf(300);
    single.runs = 1;
    const IntervalCase cases[] = {
        {"a mean of ticks", estimateOf(300), true, false, "mean_ticks: the mean of 20 runs"},
        {"a median", estimateOf(300, Estimator::Median), true, false, "median: the median of 20 runs"},
        {"a bound", estimateOf(300, Estimator::Bound), true, false, "bound: "},
        {"an interval without an upper end", open, true, true, "to no limit"},
        {"a single run", single, false, false, "one run gives no interval"},
    };
    for (const IntervalCase& row : cases) {
        // Every case is drawn twice, once as a point in a chart with the disk panel alone and once
        // as a bar in a chart with the system panel alone, since the two panels lay out their
        // intervals along different axes.
        for (const bool disk : {true, false}) {
            ChartData data = chartOf(1, disk, !disk);
            // Index 2 is the record size of 2048 bytes in the disk panel and row 2 in the other;
            // the search for the mark below uses the same two values.
            if (disk)
                data.disk[0].recordSizes[2] = row.rate;
            else
                data.system[0].rates[2] = row.rate;
            const XmlDocument document = parsed(data);
            const XmlElement* mark = nullptr;
            for (const XmlElement* element : marksOf(*document.root, disk ? "orvane" : "veskar"))
                if (disk ? passOf(*element) == 4 && element->attribute("data-record-size") == "2048"
                         : element->attribute("data-row") == "2")
                    mark = element;
            ASSERT_NE(mark, nullptr) << row.what;
            EXPECT_DOUBLE_EQ(numberOf(*mark, "data-value"), row.rate.estimate) << row.what;
            EXPECT_DOUBLE_EQ(numberOf(*mark, "data-low"), row.rate.low) << row.what;
            // Compared exactly, which also holds for the open interval: the attribute reads back
            // as infinity.
            EXPECT_EQ(numberOf(*mark, "data-high"), row.rate.high) << row.what;
            EXPECT_EQ(mark->attribute("data-estimator"), estimatorName(row.rate.estimator)) << row.what;
            // The mark's group holds its tooltip and its interval.
            const XmlElement* group = nullptr;
            // The mark is found by its attributes, and its group by looking for the element that
            // has this very object among its children.
            for (const XmlElement* element : allElements(*document.root))
                for (const auto& child : element->children)
                    if (child.get() == mark)
                        group = element;
            ASSERT_NE(group, nullptr);
            // A browser shows an element's title child as its tooltip. The group is known to have
            // at least one child, the mark, so front() is valid.
            ASSERT_EQ(group->children.front()->name, "title") << row.what;
            EXPECT_NE(group->children.front()->text.find(row.tooltip), std::string::npos)
                << row.what << ": " << group->children.front()->text;
            const XmlElement* interval = nullptr;
            for (const auto& child : group->children)
                if (child->attribute("class") == "interval")
                    interval = child.get();
            // ASSERT stops the test if an interval is missing where one is due, so only the single
            // run, which has none, reaches the continue below.
            ASSERT_EQ(interval != nullptr, row.interval) << row.what << (disk ? " (orvane)" : " (veskar)");
            if (!interval)
                continue;
            EXPECT_DOUBLE_EQ(numberOf(*interval, "data-low"), row.rate.low) << row.what;
            EXPECT_EQ(numberOf(*interval, "data-high"), row.rate.high) << row.what;
            // The interval's first child is the line, which starts at the low end and finishes at
            // the high end; an arrow head comes as a further child.
            const XmlElement& line = *interval->children.front();
            // Along the rate axis: up the page for orvane, rightwards for veskar.
            const double markAt = disk ? centreY(*mark) : numberOf(*mark, "x") + numberOf(*mark, "width");
            const double lowAt = disk ? numberOf(line, "y1") : numberOf(line, "x1");
            const double highAt = disk ? numberOf(line, "y2") : numberOf(line, "x2");
            // The operands swap between the panels because y falls as the rate rises while x grows
            // with it. For orvane the order must be high, mark, low in y; for veskar low, mark,
            // high in x.
            EXPECT_LT(disk ? markAt : lowAt, disk ? lowAt : markAt) << row.what << ": the low end on the slower side";
            EXPECT_LT(disk ? highAt : markAt, disk ? markAt : highAt) << row.what << ": the high end on the faster side";
            bool arrow = false;
            // The arrow head is the interval's polygon; it must be there exactly when the upper
            // end is infinite.
            for (const auto& child : interval->children)
                arrow = arrow || child->name == "polygon";
            EXPECT_EQ(arrow, row.arrow) << row.what;
        }
    }
}

TEST(SvgChart, FiguresOfAFewClockTicksAreDrawnHollow)
{
    ChartData data = chartOf(1, true, false);
    // Only this one record size is made coarse, so a count of one hollow point also shows that the
    // flag does not spread to its neighbours.
    data.disk[0].recordSizes[2]->coarse = true;
    data.disk[0].recordSizes[2]->runs = 1;
    const XmlDocument document = parsed(data);
    int hollow = 0;
    for (const XmlElement* point : marksOf(*document.root, "orvane"))
        if (point->attribute("fill") == "white") {
            ++hollow;
            EXPECT_EQ(passOf(*point), 4);
            EXPECT_EQ(point->attribute("data-record-size"), "2048");
        }
    EXPECT_EQ(hollow, 1);
}

// Series of a single run say so beside the panel's heading and draw no interval.
TEST(SvgChart, SingleRunsDrawNoIntervalAndSaySo)
{
    ChartData data = chartOf(2, true, true);
    // Takes the optional by reference, so the chart's own data changes, and leaves a rate that is
    // absent as it is.
    const auto single = [](std::optional<RateEstimate>& rate) {
        if (rate)
            rate->runs = 1;
    };
    for (DiskSeries& series : data.disk) {
        for (auto& rate : series.recordSizes)
            single(rate);
        for (auto& kind : series.passes)
            for (auto& rate : kind)
                single(rate);
    }
    for (SystemSeries& series : data.system)
        for (auto& rate : series.rates)
            single(rate);
    const XmlDocument document = parsed(data);
    int intervals = 0;
    int notes = 0;
    for (const XmlElement* element : allElements(*document.root)) {
        // A comparison adds 1 when true and 0 when false.
        intervals += element->attribute("class") == "interval";
        notes += element->text.find("one run: no interval") != std::string::npos;
    }
    EXPECT_EQ(intervals, 0);
    // Two inputs in two panels would give four notes if each series had its own; the heading says
    // it once for the panel.
    EXPECT_EQ(notes, 2) << "one note in each panel";
}

TEST(SvgChart, EveryBarCarriesItsRateAndLongerBarsAreFaster)
{
    const XmlDocument document = parsed(chartOf(4, false, true));
    const auto bars = marksOf(*document.root, "veskar");
    // Four inputs with seven rows each, 28 bars.
    ASSERT_EQ(bars.size(), 4u * 7);
    for (const XmlElement* bar : bars) {
        EXPECT_EQ(bar->name, "rect");
        EXPECT_DOUBLE_EQ(numberOf(*bar, "data-value"),
                         systemRate(std::atoi(bar->attribute("data-series").c_str()),
                                    std::atoi(bar->attribute("data-row").c_str())));
    }
    // Unlike the disk points, bars of different rows and inputs may all be compared, because they
    // share one rate axis.
    for (const XmlElement* a : bars)
        for (const XmlElement* b : bars)
            if (numberOf(*a, "data-value") > numberOf(*b, "data-value")) {
                EXPECT_GT(numberOf(*a, "width"), numberOf(*b, "width"));
            }
    EXPECT_TRUE(marksOf(*document.root, "orvane").empty()) << "no disk panel without orvane inputs";
}

// A veskar row the runs only bound (a test after the calibration's tick) is drawn pale and
// outlined, unlike an estimate, and the panel says what pale means; rows with an estimate stay solid.
TEST(SvgChart, BoundsAreDrawnPaleAndSaidToBeLimits)
{
    ChartData data = chartOf(1, false, true);
    const XmlDocument solid = parsed(data);
    // The rate stays what chartOf gave this row and only the estimator changes, so the pale bar
    // and the note can have no other cause.
    data.system[0].rates[5] = estimateOf(systemRate(0, 5), Estimator::Bound);
    const XmlDocument withBound = parsed(data);
    for (const XmlDocument* document : {&solid, &withBound}) {
        const bool bounded = document == &withBound;
        int pale = 0;
        for (const XmlElement* bar : marksOf(*document->root, "veskar")) {
            const bool isPale = bar->attribute("fill-opacity") == "0.3";
            pale += isPale;
            // Checked in both directions for every bar: a bound must be pale, and a bar that is no
            // bound must not be. The count after the loop makes sure that the bound was drawn at
            // all.
            EXPECT_EQ(isPale, bar->attribute("data-estimator") == "bound") << bar->attribute("data-row");
        }
        EXPECT_EQ(pale, bounded ? 1 : 0);
        bool said = false;
        for (const XmlElement* element : allElements(*document->root))
            said = said || element->text.find("pale: limits only") != std::string::npos;
        EXPECT_EQ(said, bounded);
    }
}

TEST(SvgChart, RegimesAreShownBesideWhatTheyDescribe)
{
    ChartData data = chartOf(2, true, true);
    data.disk[1].regime = "device";
    // Now the inputs disagree in row 5 only. Rows 4 and 6 still share "L2" and show it once each,
    // while row 5 shows "L2" beside the first input's bar and "L3" beside the second's.
    data.system[1].regimes[5] = "L3";
    const XmlDocument document = parsed(data);
    // A multiset, because the number of times a word is drawn is what is tested; a set would hide
    // a regime repeated for every input.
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
    // A look is the marker's element name, which stands for its shape, paired with its fill. Two
    // inputs that share both would collapse into one entry and leave fewer than 20.
    std::set<std::pair<std::string, std::string>> looks;
    int entries = 0;
    for (const XmlElement* element : allElements(*document.root)) {
        if (element->attribute("class") != "legend-entry")
            continue;
        ++entries;
        // An entry also has children that are not markers, such as its label; data-legend picks
        // out the marker.
        for (const auto& child : element->children)
            if (child->attribute("data-legend") == "1")
                looks.insert({child->name, child->attribute("fill")});
    }
    EXPECT_EQ(entries, 20);
    EXPECT_EQ(looks.size(), 20u) << "colour and marker shape together tell every input apart";
    // Starts far below the page so that the first marker replaces it. The legend's highest marker
    // must come out below the lowest disk point, and on the page below means a larger y.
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

// The checker the chart tests rely on refuses what a browser would refuse to show.
TEST(SvgChart, TheCheckerRefusesWhatIsNotXml)
{
    struct XmlCase {
        const char* what;
        std::string text;
        bool wellFormed;
    };
    // The byte C3 announces a character of two bytes, but the "<" after it cannot continue one; E9
    // announces three and fails in the same way. U+FFFE and the control 01 are correctly encoded,
    // yet XML does not allow them as characters.
    const XmlCase cases[] = {
        {"plain UTF-8", "<a b=\"\xc3\xa9\">caf\xc3\xa9 &amp; \xe2\x80\xa6</a>", true},
        {"a character cut short", "<a>cut \xc3</a>", false},
        {"a Latin-1 byte", "<a>caf\xe9</a>", false},
        {"U+FFFE", "<a>\xef\xbf\xbe</a>", false},
        {"a control character", "<a>\x01</a>", false},
        {"an unknown entity", "<a>&bogus;</a>", false},
        {"a mismatched tag", "<a><b></a>", false},
    };
    for (const XmlCase& row : cases)
        EXPECT_EQ(parseXml(row.text).error.empty(), row.wellFormed) << row.what << ": " << parseXml(row.text).error;
}

TEST(SvgChart, TextsFromOutsideBecomeVisibleCharacters)
{
    struct TextCase {
        const char* what;
        std::string text;
        std::string visible;
    };
    // Bytes that form no character are replaced one by one, so a sequence cut after two bytes
    // gives two marks and an encoded surrogate three. A character that is well encoded but not
    // allowed gives a single mark, as U+FFFE does. Strings that hold a NUL need their length
    // given, since the constructor would stop at it. Tab, CR and LF become one space each.
    const TextCase cases[] = {
        {"ASCII", "drive D", "drive D"},
        {"UTF-8 kept", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80"},
        {"a Latin-1 byte", "caf\xe9", "caf\xef\xbf\xbd"},
        {"a character cut short", "cut \xe6\x97", "cut \xef\xbf\xbd\xef\xbf\xbd"},
        {"an overlong form", "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"a surrogate", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"U+FFFE and U+1FFFF", "\xef\xbf\xbe\xf0\x9f\xbf\xbf", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"a non-character of the Arabic block", "\xef\xb7\x90", "\xef\xbf\xbd"},
        {"controls, C1 included", std::string("a\x01\x1b\xc2\x85", 5), "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"a NUL", std::string("a\0b", 3), "a\xef\xbf\xbd" "b"},
        {"characters that reorder what follows", "n1\xe2\x80\xae" "x\xe2\x80\x8f", "n1\xef\xbf\xbd" "x\xef\xbf\xbd"},
        {"tabs and line ends", "a\tb\r\nc", "a b  c"},
    };
    for (const TextCase& row : cases) {
        EXPECT_EQ(visibleText(row.text), row.visible) << row.what;
        // The same escaped text is tried as an attribute and as content, because a quote ends the
        // one and "<" the other.
        EXPECT_EQ(parseXml("<a b=\"" + xmlText(row.text) + "\">" + xmlText(row.text) + "</a>").error, "") << row.what;
    }
}

// How wide a browser draws the texts below, from the fonts' own advance widths rather than the
// writer's estimate: DejaVu Sans (the first font the chart names) in 2048ths of an em, regular
// and bold; the CJK ideographs it lacks are square, one em, in every font that has them.
double drawnWidth(const std::string& text, double fontSize, bool bold)
{
    struct Advance {
        char32_t character;
        int regular;
        int bold;
    };
    const Advance advances[] = {{U'x', 1212, 1321}, {U'W', 2025, 2259},       {U' ', 651, 713},
                                {U'\u00e9', 1260, 1389}, {U'\u2026', 2048, 2048}, {U'\u65e5', 2048, 2048},
                                {U'\U00020000', 2048, 2048},
                                // The long title's "Benchmark 0 ", its digits all of one width.
                                {U'B', 1405, 1561}, {U'e', 1260, 1389}, {U'n', 1298, 1458}, {U'c', 1126, 1214},
                                {U'h', 1298, 1458}, {U'm', 1995, 2134}, {U'a', 1255, 1382}, {U'r', 842, 1010},
                                {U'k', 1186, 1362}, {U'0', 1303, 1425}, {U'1', 1303, 1425}, {U'2', 1303, 1425},
                                {U'3', 1303, 1425}, {U'4', 1303, 1425}, {U'5', 1303, 1425}, {U'6', 1303, 1425},
                                {U'7', 1303, 1425}, {U'8', 1303, 1425}, {U'9', 1303, 1425}};
    double units = 0;
    for (std::size_t at = 0; at < text.size();) {
        // The lead byte tells the length, so the text must be valid UTF-8. The mask 0x7f >> length
        // keeps the lead's own bits: for E6 97 A5 it is 0x0f, leaving 6, and six bits from each
        // following byte make U+65E5.
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        char32_t character = length == 1 ? lead : lead & (0x7f >> length);
        for (std::size_t i = 1; i < length; ++i)
            character = (character << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3f);
        at += length;
        const Advance* advance = nullptr;
        for (const Advance& known : advances)
            if (known.character == character)
                advance = &known;
        // A character missing from the table fails the test instead of counting as no width, which
        // would let a line that is too long pass. New characters in the test texts need a row in
        // the table.
        if (!advance) {
            ADD_FAILURE() << "no advance width for U+" << std::hex << static_cast<unsigned>(character);
            return 0;
        }
        units += bold ? advance->bold : advance->regular;
    }
    // An "x" at size 10 is 1212 / 2048 * 10 = 5.92 wide, so at most 23 of them and an ellipsis of
    // width 10 fit into 150.
    return units / 2048 * fontSize;
}

// Shortened and wrapped texts fit their width as the font draws them, and are cut between
// characters, never inside one (of two, three and four bytes).
TEST(SvgChart, ShortenedAndWrappedTextsFitAndStayWhole)
{
    std::string threeByte;
    std::string mixed;
    // The mixed text alternates characters of four bytes, a "W" with a space, and characters of
    // two bytes, so a cut at a fixed number of bytes would sooner or later fall inside one, and
    // lines can break at the spaces.
    for (int i = 0; i < 80; ++i) {
        threeByte += "\xe6\x97\xa5";
        mixed += i % 3 == 0 ? "\xf0\xa0\x80\x80" : i % 3 == 1 ? "W " : "\xc3\xa9";
    }
    const std::string texts[] = {std::string(300, 'x'), std::string(120, 'W'), threeByte, mixed};
    const std::string ellipsis = "\xe2\x80\xa6";
    for (const std::string& text : texts) {
        const std::string shortened = shortenedToFit(text, 150, 10);
        EXPECT_LE(drawnWidth(shortened, 10, false), 150.0) << shortened;
        // visibleText replaces every broken sequence by U+FFFD, so a text it leaves unchanged has
        // no character cut in half.
        EXPECT_EQ(visibleText(shortened), shortened) << "whole characters only";
        EXPECT_NE(shortened.find(ellipsis), std::string::npos) << shortened;
        const std::vector<std::string> lines = wrappedToFit(text, 300, 14, true, 2);
        // ASSERT, as the code below takes lines.back(). The texts are far too long for two lines,
        // so both lines are used and the last one ends in the ellipsis.
        ASSERT_EQ(lines.size(), 2u) << text;
        for (const std::string& line : lines) {
            EXPECT_LE(drawnWidth(line, 14, true), 300.0) << line;
            EXPECT_EQ(visibleText(line), line);
        }
        EXPECT_EQ(lines.back().substr(lines.back().size() - ellipsis.size()), ellipsis);
    }
    // Texts that already fit come back as they were, without an ellipsis and on a single line.
    EXPECT_EQ(shortenedToFit("short", 150, 10), "short");
    EXPECT_EQ(wrappedToFit("two words", 300, 14, true, 2), std::vector<std::string>{"two words"});
}

TEST(SvgChart, ALongTitleIsWrappedWithinTheChartAndKeptWholeAsItsTitle)
{
    ChartData data = chartOf(1, true, false);
    data.title.clear();
    // Gives 510 characters, far more than two lines hold, built from letters and digits that
    // drawnWidth knows.
    for (int i = 0; i < 40; ++i)
        data.title += "Benchmark " + std::to_string(i) + " ";
    const XmlDocument document = parsed(data);
    ASSERT_TRUE(document.root);
    int lines = 0;
    for (const XmlElement* element : allElements(*document.root))
        if (element->attribute("class") == "title") {
            ++lines;
            // The width is worked out from the font size the line itself carries, so the check
            // still holds if the chart picks another size.
            const double width = drawnWidth(element->text, std::strtod(element->attribute("font-size").c_str(), nullptr), true);
            const double centre = numberOf(*element, "x");
            // The title's x is its centre, so half the width goes to either side; the limits leave
            // 10 free at both edges of the 800 wide chart.
            EXPECT_GE(centre - width / 2, 10.0) << element->text;
            EXPECT_LE(centre + width / 2, 790.0) << element->text;
        }
    EXPECT_EQ(lines, 2);
    ASSERT_FALSE(document.root->children.empty());
    EXPECT_EQ(document.root->children.front()->name, "title");
    // The title element directly under the root must keep the full text, including the trailing
    // space, although the drawn lines are shortened.
    EXPECT_EQ(document.root->children.front()->text, data.title);
}

// The key explains the regime words and marks the chart shows, and only those.
TEST(SvgChart, TheKeyExplainsTheRegimesOnTheChart)
{
    struct KeyCase {
        const char* what;
        ChartData data;
        std::vector<std::string> explained;
        std::vector<std::string> absent;
    };
    ChartData device = chartOf(1, true, false);
    device.disk[0].regime = "device";
    ChartData memory = chartOf(1, false, true);
    memory.system[0].regimes[5] = "memory";
    ChartData synchronous = chartOf(1, true, false);
    synchronous.disk[0].regime = synchronousWritesRegime;
    ChartData single = chartOf(1, false, true);
    // Every row is reduced to one run, because a single row with more would still draw an interval
    // and bring "95 % intervals" into the key.
    for (int row = 0; row < chartSystemRowCount; ++row)
        single.system[0].rates[row]->runs = 1;
    single.system[0].rates[5]->coarse = true;
    single.system[0].regimes[5] = "below resolution";
    // The absent words matter as much as the others: a key that explained everything at all times
    // would pass the first list and fail the second.
    const KeyCase cases[] = {
        {"both panels", chartOf(2, true, true), {"page cache:", "core:", "L2:", "95 % intervals", "mean_ticks"},
         {"device:", "memory:", "below resolution"}},
        {"a disk pass on the drive", device, {"device:"}, {"page cache:", "core:", "below resolution"}},
        {"one run of a few ticks", single, {"below resolution", "clock ticks", "hollow"}, {"95 % intervals"}},
        {"arrays in memory", memory, {"core:", "L2:", "memory:"}, {"page cache:", "below resolution"}},
        {"a drive mounted -o sync", synchronous, {"writes are synchronous", "-o sync"},
         {"fit in free memory", "device:"}},
    };
    for (const KeyCase& row : cases) {
        const XmlDocument document = parsed(row.data);
        // The key may be spread over several text elements; joining them with spaces lets a phrase
        // that runs on into the next one still be found.
        std::string key;
        for (const XmlElement* element : allElements(*document.root))
            if (element->attribute("class") == "key")
                key += element->text + " ";
        for (const std::string& word : row.explained)
            EXPECT_NE(key.find(word), std::string::npos) << row.what << ": " << word << " in " << key;
        for (const std::string& word : row.absent)
            EXPECT_EQ(key.find(word), std::string::npos) << row.what << ": " << word << " in " << key;
    }
}

// On a drive with synchronous writes each single-pass plot says whether its passes reached the
// drive; on any other, the panel's one regime says it for all.
TEST(SvgChart, PassPlotsOfADriveWithSynchronousWritesSayWhichReachedIt)
{
    struct PlotCase {
        const char* regime;
        std::vector<std::string> titles;  // the single-pass plots of chartOf: its random reads are hidden
    };
    const PlotCase cases[] = {
        {synchronousWritesRegime,
         {"Sequential writes (writes: drive)", "Sequential reads (reads: page cache)",
          "Random writes (writes: drive)"}},
        {pageCacheRegime, {"Sequential writes", "Sequential reads", "Random writes"}},
        {deviceRegime, {"Sequential writes", "Sequential reads", "Random writes"}},
    };
    for (const PlotCase& row : cases) {
        ChartData data = chartOf(2, true, false);
        // All inputs get the same regime, which is what lets the panel's note speak of "all
        // inputs"; the writes and the reads of the synchronous case differ only in the plots'
        // titles.
        for (DiskSeries& series : data.disk)
            series.regime = row.regime;
        const XmlDocument document = parsed(data);
        std::set<std::string> texts;
        for (const XmlElement* element : allElements(*document.root))
            texts.insert(element->text);
        for (const std::string& title : row.titles)
            EXPECT_TRUE(texts.count(title)) << row.regime << ": " << title;
        const std::string note = std::string("plain MB/s moved, not the report's credited KB/s; all inputs: ") + row.regime;
        EXPECT_TRUE(texts.count(note)) << row.regime;
    }
}

// Whatever the rates, an axis has a handful of ticks within a double's range, and every value
// has a place on it.
TEST(SvgChart, AxesHoldAnyDouble)
{
    struct AxisCase {
        const char* what;
        std::vector<double> values;
    };
    const AxisCase cases[] = {
        {"nothing", {}},
        {"one rate", {250}},
        {"the largest double", {1.7976931348623157e308}},
        {"the smallest subnormal", {4.9e-324}},
        {"from the smallest to the largest", {4.9e-324, 1e308}},
        {"zero, negative, infinite and NaN only", {0.0, -5.0, INFINITY, NAN}},
    };
    for (const AxisCase& row : cases) {
        AxisRange range;
        for (double value : row.values)
            range.include(value);
        // 300 and 100 are the two ends of the axis in chart units, between which the positions
        // checked below must fall.
        const LogScale scale = decadesAround(range, 300, 100);
        // Strictly less, even for no value or a single one, because an axis of no extent would
        // have no width to divide by when it places a value.
        EXPECT_LT(scale.lowDecade, scale.highDecade) << row.what;
        // Below 1e-307 the next decade, 1e-308, is already subnormal and has lost precision; above
        // 1e308 the next one overflows to infinity.
        EXPECT_GE(scale.lowDecade, -307) << row.what;
        EXPECT_LE(scale.highDecade, 308) << row.what;
        const std::vector<double> ticks = ticksOf(scale);
        EXPECT_GE(ticks.size(), 2u) << row.what;
        // The widest axis runs over 308 + 307 = 615 decades, so the ticks have to skip decades to
        // stay within 40.
        EXPECT_LE(ticks.size(), 40u) << row.what;
        for (double tick : ticks)
            EXPECT_TRUE(std::isfinite(tick) && tick > 0) << row.what;
        for (double value : {0.0, -1.0, double(INFINITY), double(NAN), 1e308, 4.9e-324, 1.0}) {
            const double at = scale.at(value);
            // NaN fails both comparisons, so this also refuses a position that is not a number,
            // whatever value was asked for.
            EXPECT_TRUE(at >= 100 && at <= 300) << row.what << ": " << value << " at " << at;
        }
        // Values beyond the decades a double holds whole (10^-307 to 10^308) sit at the axis'
        // ends; all others within it.
        for (double value : row.values) {
            // NaN, infinity, zero and negative values fail this condition too and are left out;
            // for those the check of the position above is what holds.
            if (value >= 1e-307 && value <= 1e308) {
                EXPECT_GE(value, scale.low()) << row.what;
                EXPECT_LE(value, scale.high()) << row.what;
            }
        }
    }
    // Exponents are written without a plus sign or padding, and thousands are shortened to "k".
    EXPECT_EQ(tickLabel(1e308), "1e308");
    EXPECT_EQ(tickLabel(5e-7), "5e-7");
    EXPECT_EQ(tickLabel(2000), "2k");
}

}  // namespace
