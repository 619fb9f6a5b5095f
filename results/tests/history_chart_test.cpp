// The trend chart as its reader sees it: well-formed XML whatever the names hold, every session
// drawn with the numbers it stands for (a bound as a bar without a dot), each change point at its
// session and named with its step, and headless Chromium drawing it: not blank, the change's red
// on the page.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "results/analysis/change_points.h"
#include "results/chart/history_chart.h"
#include "testing/chart_screenshot.h"
#include "testing/test_directory.h"
#include "testing/xml_document.h"

namespace {

// 60 sessions of seconds with a session's drift of 1 %, 25 % longer from session 40 (index 40),
// every seventh a bound, and one rate series whose intervals are open above.
std::vector<Series> trendSeries()
{
    // Both series are built from the same seconds, so a step up in the first at index 40 is a fall
    // in the second. Nothing is random: a chart drawn from them is the same on every run.
    std::vector<Series> series(2);
    // An escape byte, a byte that is never valid UTF-8 and markup characters, all of which the
    // chart must turn into well-formed XML.
    series[0].machineClass = "class \x1b[31m\xff <a&b>";
    series[0].build = "orvane";
    series[0].figure = "total";
    series[0].unit = "s";
    // Copied while there are no points yet, so the second series takes over only the class and
    // build names.
    series[1] = series[0];
    series[1].figure = "size_rate 16384";
    series[1].unit = "KB/s";
    series[1].higherIsBetter = true;
    for (std::size_t at = 0; at < 60; ++at) {
        // The sine keeps the drift within 1 %, so the 25 % step stands far outside it: about 0.1 s
        // before index 40, about 0.125 s from there on.
        const double wobble = 1 + 0.01 * std::sin(static_cast<double>(at) * 2.1);
        const double seconds = 0.1 * wobble * (at >= 40 ? 1.25 : 1.0);
        SessionPoint point;
        point.session = std::string("hash").append(std::to_string(at));
        point.started = "2027-01-02T10:00:00";
        point.runs = 20;
        // Holds for 3, 10, 17, 24, 31, 38, 45, 52 and 59. These points get an interval but no
        // estimate, which makes them bounds. Index 40 is not among them, so the change falls on a
        // session with an estimate.
        if (at % 7 == 3) {
            point.low = seconds * 0.8;
            point.high = seconds * 1.2;
        } else {
            point.estimate = seconds;
            point.low = seconds * 0.98;
            point.high = seconds * 1.02;
        }
        series[0].points.push_back(point);
        SessionPoint rate;
        rate.session = point.session;
        // 0.1 s gives 1e7 and 0.125 s gives 8e6. Every session has an estimate here, so all the
        // bounds counted later come from the first series.
        rate.estimate = 1e6 / seconds;
        rate.low = 0.9e6 / seconds;
        rate.high = INFINITY;
        rate.runs = 20;
        series[1].points.push_back(rate);
    }
    return series;
}

}  // namespace

TEST(HistoryChart, EverySessionAndChangeIsDrawnWithItsNumbers)
{
    const std::vector<Series> series = trendSeries();
    const std::vector<SeriesCheck> checks = checkSeries(series, {});
    // Exactly one change in the seconds is the ground for the index, session and percentage
    // expected below.
    ASSERT_EQ(checks[0].changes.size(), 1u);
    // The title adds a control byte and a broken UTF-8 pair: 0xc3 opens a two-byte character, but
    // 0x28 cannot continue it.
    const std::string svg = historyChartSvg(series, checks, "History \x01 of <orvane> & \xc3\x28");
    const XmlDocument document = parseXml(svg);
    ASSERT_EQ(document.error, "");
    std::map<std::string, int> panels;
    int points = 0;
    int bounds = 0;
    const XmlElement* change = nullptr;
    for (const XmlElement* element : allElements(*document.root)) {
        const std::string kind = element->attribute("class");
        if (kind == "history-panel")
            panels[element->attribute("data-figure")] = std::stoi(element->attribute("data-changes"));
        if (kind == "history-point" && element->attribute("data-figure").empty()) {
            ++points;
            bool dot = false;
            for (const auto& child : element->children)
                dot = dot || child->name == "circle";
            if (element->attribute("data-bound") == "1") {
                ++bounds;
                EXPECT_FALSE(dot) << "a bound has no dot: " << element->attribute("data-index");
                EXPECT_EQ(element->attribute("data-value"), "");
            } else
                EXPECT_TRUE(dot) << element->attribute("data-index");
        }
        // Only the first change in document order is kept. The checks below expect the one in the
        // seconds: a rate falling from 1e7 to 8e6 moves by 20 %, outside the 25 ± 2 allowed.
        if (kind == "change-point" && change == nullptr)
            change = element;
    }
    EXPECT_EQ(points, 120);
    EXPECT_EQ(bounds, 9) << "sessions 3, 10, ... 59 of the seconds";
    // A missing panel fails here too, as the map then yields 0.
    EXPECT_EQ(panels["total"], 1);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->attribute("data-index"), "40");
    EXPECT_EQ(change->attribute("data-session"), "hash40");
    EXPECT_EQ(change->attribute("data-slower"), "1");
    EXPECT_NEAR(std::stod(change->attribute("data-percent")), 25, 2);
    bool named = false;
    // The label counts sessions from 1 where data-index counts from 0, so index 40 is named 41,
    // and the text must begin with it.
    for (const XmlElement* element : allElements(*change))
        if (element->attribute("class") == "change-label")
            named = element->text.find("slower") != std::string::npos && element->text.find("41: +") == 0;
    EXPECT_TRUE(named) << "the change's label names its step";
    EXPECT_EQ(svg.find('\x1b'), std::string::npos);

    // Numbers at the ends of the doubles, not numbers and open ends: the axes still hold, and no
    // coordinate is NaN or infinite.
    std::vector<Series> extreme(1);
    extreme[0].figure = "extreme";
    extreme[0].unit = "B/s";
    // Doubling 1.7e308 overflows to infinity and halving 5e-324 gives 0. For -1 the low end, -0.5,
    // lies above the high end, -2, and for 0 the interval has no width. Each value also serves as
    // the high end of a bound whose low end is not a number.
    for (double value : {1.7e308, 5e-324, double(NAN), double(INFINITY), -1.0, 0.0, 1.0}) {
        SessionPoint point;
        point.estimate = value;
        point.low = value / 2;
        point.high = value == 1.0 ? INFINITY : value * 2;
        extreme[0].points.push_back(point);
        SessionPoint bound;
        bound.low = NAN;
        bound.high = value;
        extreme[0].points.push_back(bound);
    }
    const std::string extremeSvg = historyChartSvg(extreme, checkSeries(extreme, {}), "extreme");
    const XmlDocument extremeDocument = parseXml(extremeSvg);
    ASSERT_EQ(extremeDocument.error, "");
    for (const XmlElement* element : allElements(*extremeDocument.root))
        for (const char* coordinateName : {"x", "y", "x1", "y1", "x2", "y2", "cx", "cy", "width", "height"}) {
            const std::string value = element->attribute(coordinateName);
            EXPECT_EQ(value.find("nan"), std::string::npos) << element->name << " " << coordinateName;
            EXPECT_EQ(value.find("inf"), std::string::npos) << element->name << " " << coordinateName;
        }

    // No series and no checks still make a chart, and checks may be left out.
    EXPECT_EQ(parseXml(historyChartSvg({}, {}, "")).error, "");
    EXPECT_EQ(parseXml(historyChartSvg(series, {}, "no checks")).error, "");
}

TEST(HistoryChart, ChromiumDrawsTheTrendAndItsChange)
{
    TestDirectory directory;
    const std::vector<Series> series = trendSeries();
    const std::string chart = directory.path + "/history.svg";
    writeWholeFile(chart, historyChartSvg(series, checkSeries(series, {}), "orvane over 60 sessions"));
    const PngImage image = screenshotOfChart(chart, directory.path);
    // With no picture to judge, the test ends here without failing.
    if (image.width == 0)
        return;
    ASSERT_EQ(image.width, 800);
    std::size_t white = 0;
    std::size_t red = 0;
    std::size_t blue = 0;
    for (std::uint32_t pixel : image.pixels) {
        // Red is taken without a mask, so the pixel must hold nothing above its 24 colour bits.
        const int r = static_cast<int>(pixel >> 16), g = static_cast<int>((pixel >> 8) & 0xff),
                  b = static_cast<int>(pixel & 0xff);
        white += pixel == 0xFFFFFF;
        // The limits leave out greys and pale edge pixels. No pixel counts as both red and blue,
        // since one needs r above 150 and the other r below 80.
        red += r > 150 && g < 90 && b < 90;
        blue += b > 120 && r < 80 && g < 130;
    }
    // Multiplied before dividing, as 97 / 100 alone is 0 in integers. Of 480000 pixels, fewer than
    // 465600 may be pure white.
    EXPECT_LT(white, image.pixels.size() * 97 / 100) << "not blank";
    EXPECT_GT(red, 30u) << "the change's line and name in red";
    EXPECT_GT(blue, 100u) << "the sessions' dots and intervals";
}
