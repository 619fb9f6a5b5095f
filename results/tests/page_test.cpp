// Each kind of page built in-process from hand-made records: what it opens with, the figures and
// verdicts it holds, and that a hostile name in any record stays text on every kind; the strips
// stay the same few marks however many runs there are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>

#include "results/page/compare_page.h"
#include "results/page/fleet_page.h"
#include "results/page/history_page.h"
#include "results/page/html_page.h"
#include "results/page/run_page.h"
#include "results/page/strip_chart.h"
#include "results/report/utf8_text.h"
#include "results/tests/page_samples.h"

namespace {

const char hostile[] = "<script>alert(1)</script>\"><img src=x onerror=alert(2)>\x1b[31m\xff";
const char hostileEscaped[] = "&lt;script&gt;alert(1)&lt;/script&gt;&quot;&gt;&lt;img src=x onerror=alert(2)&gt;";

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string runPageOf(const std::string& host)
{
    RunRecord record;
    std::string problem;
    EXPECT_TRUE(readRunRecord("results.json", sampleResultsText(host), record, problem)) << problem;
    return runPage({record}, "", "run on " + host);
}

std::string comparePageOf(const std::string& build)
{
    return comparePage(sampleComparison(build), CompareRule{}, {"base.json", "new.json", {}});
}

std::string fleetPageOf(const std::string& node)
{
    const SampleFleet fleet = sampleFleet(node);
    return fleetPage(fleet.judgement, fleet.nodes, FleetRule{}, "", "fleet of " + node);
}

std::string historyPageOf(const std::string& node)
{
    const SampleHistory history = sampleHistory(node);
    return historyPage(history.series, history.checks, "history of " + node);
}

struct PageKind {
    const char* name;
    std::string (*page)(const std::string& hostileName);
    const char* answer;      // the start of what the page opens with
    const char* mustHold;    // a figure or verdict as the page prints it
};
const PageKind pageKinds[] = {
    {"run", runPageOf, "data-answer=\"run\"", "0.003791..0.004875"},
    {"compare", comparePageOf, "NEW is slower than BASE in 1 of 3 figures", "same (&lt; 3.2 %)"},
    {"fleet", fleetPageOf, "1 of 3 nodes are off", "drive.mount_options rw,sync (others: rw,relatime)"},
    {"history", historyPageOf, "1 of 2 series got slower in the newest sessions", "+12.0 % (+9.0 % .. +15.0 %) from session 4"},
};

TEST(Pages, EveryKindOpensWithItsAnswerAndKeepsAHostileNameText)
{
    for (const PageKind& kind : pageKinds) {
        const std::string page = kind.page(hostile);
        SCOPED_TRACE(kind.name);
        const std::size_t answer = page.find(kind.answer);
        ASSERT_NE(answer, std::string::npos) << page;
        EXPECT_LT(answer, page.find("<main>")) << "the answer comes first";
        EXPECT_NE(page.find(kind.mustHold), std::string::npos);
        EXPECT_NE(page.find(hostileEscaped), std::string::npos);
        // One script, the page's own; no element that loads or runs anything.
        EXPECT_EQ(occurrences(page, "<script"), 1u);
        for (const char* loader : {"<img", "<link", "<iframe", "<object", "<embed", "src=\"", "href=\"", "onerror=alert(2)>"})
            EXPECT_EQ(page.find(loader), std::string::npos) << loader;
        EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"),
                  std::string::npos);
        EXPECT_EQ(utf8Text(page), page) << "valid UTF-8";
        EXPECT_EQ(page.find('\x1b'), std::string::npos);
    }
}

TEST(Pages, ThePolicyAllowsOnlyThePagesOwnStyleAndScript)
{
    const std::string& policy = pageContentPolicy();
    EXPECT_EQ(policy.rfind("default-src 'none';", 0), 0u);
    for (const char* allowed : {"'unsafe-inline'", "'unsafe-eval'", "http", "data:", "*"})
        EXPECT_EQ(policy.find(allowed), std::string::npos) << allowed;
    EXPECT_EQ(occurrences(policy, "'sha256-"), 2u);
}

TEST(Pages, TheRunPageShowsWhatRanHowItEndedAndEachFigureWithItsStrip)
{
    const std::string page = runPageOf("vm");
    for (const char* part : {"vm: orvane, 6 runs from 2027-01-02T10:00:00", "1 run failed",
                             "orvane: &lt;b&gt;DRIVE IN USE&lt;/b&gt;", "0.004333", "bound", "AMD EPYC",
                             "page cache", "caches 1", "<svg class=\"plot strip\""})
        EXPECT_NE(page.find(part), std::string::npos) << part;
    // The bound's strip has its limits and no point; the estimate's has its point.
    const std::size_t bound = page.find("seq_write 512 s: 5 runs");
    const std::size_t estimate = page.find("size_total 512 s: 5 runs");
    ASSERT_NE(bound, std::string::npos);
    ASSERT_NE(estimate, std::string::npos);
    const std::string boundStrip = page.substr(bound, page.find("</svg>", bound) - bound);
    const std::string estimateStrip = page.substr(estimate, page.find("</svg>", estimate) - estimate);
    EXPECT_EQ(boundStrip.find("<circle"), std::string::npos) << boundStrip;
    EXPECT_NE(boundStrip.find("bound: the mean lies within 0..0.004875"), std::string::npos) << boundStrip;
    EXPECT_NE(estimateStrip.find("<circle"), std::string::npos) << estimateStrip;
}

TEST(Pages, AStripIsTheSameFewMarksForAnyNumberOfRuns)
{
    for (const std::size_t runs : {1u, 20u, 10000u, 200000u}) {
        std::vector<double> values(runs);
        for (std::size_t r = 0; r < runs; ++r)
            values[r] = 1.0 + static_cast<double>(r % 97) / 97.0;
        const std::vector<int> bins = binnedRuns(values, 1.0, 2.0);
        EXPECT_EQ(std::accumulate(bins.begin(), bins.end(), 0), static_cast<int>(runs));
        const std::string strip = stripSvg({"f", &values, 1.5, 1.4, 1.6});
        EXPECT_LE(occurrences(strip, "<rect"), static_cast<std::size_t>(stripBins));
        EXPECT_LT(strip.size(), 4000u) << runs;
    }
    // A value beyond the range, or a range of one value, still lands in a bin.
    const std::vector<int> edges = binnedRuns({0.5, 2.5, 1.0, 2.0}, 1.0, 2.0);
    EXPECT_EQ(edges.front(), 2);
    EXPECT_EQ(edges.back(), 2);
    EXPECT_EQ(binnedRuns({3.0, 3.0}, 3.0, 3.0)[stripBins / 2], 2);
}

TEST(Pages, TheComparePageSaysTheDriftAndTheFalseAlarmRate)
{
    CompareRule rule;
    rule.separateSessions = true;
    const std::string page = comparePage(sampleComparison("orvane"), rule, {"base.json", "new.json", {}});
    for (const char* part : {"assumed at 15 % of the figure", "at most 5 %", "these 3 spans", "only in new:",
                             "data-verdict=\"slower\"", "+20.0 %", "+15.5 % .. +24.5 %", "exact_u", "&lt;0.001"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
    rule.separateSessions = false;
    EXPECT_NE(comparePage(sampleComparison("orvane"), rule, {"b", "n", {}}).find("one session"), std::string::npos);
}

TEST(Pages, TheHistoryPageNamesEachChangePointAtItsSession)
{
    const SampleHistory history = sampleHistory("n1");
    const Table table = sessionsTable(history.series[0], &history.checks[0]);
    ASSERT_EQ(table.rows.size(), 6u);
    for (std::size_t at = 0; at < table.rows.size(); ++at)
        EXPECT_EQ(table.rows[at].mark, at == 3 ? "slower" : "") << at;
    const std::string page = historyPageOf("n1");
    EXPECT_NE(page.find("data-change-at=\"3\""), std::string::npos);
    EXPECT_NE(page.find("No change point over its 6 sessions."), std::string::npos);
    EXPECT_NE(page.find("within 2.0 % of its level"), std::string::npos);
    // Without checks the series are still shown, and nothing is judged.
    const std::string unjudged = historyPage(history.series, {}, "h");
    EXPECT_NE(unjudged.find("2 series, not judged"), std::string::npos);
}

}  // namespace

namespace {

// The colours the style sheet gives a name in its light block and its dark one.
std::map<std::string, std::uint32_t> schemeColours(const std::string& block)
{
    std::map<std::string, std::uint32_t> colours;
    for (std::size_t at = block.find("--"); at != std::string::npos; at = block.find("--", at + 2)) {
        const std::size_t colon = block.find(":#", at);
        if (colon == std::string::npos || colon - at > 12)
            continue;
        colours[block.substr(at + 2, colon - at - 2)] =
            static_cast<std::uint32_t>(std::stoul(block.substr(colon + 2, 6), nullptr, 16));
    }
    return colours;
}

double relativeLuminance(std::uint32_t colour)
{
    const auto channel = [](std::uint32_t value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((colour >> 16) & 0xff) + 0.7152 * channel((colour >> 8) & 0xff) +
           0.0722 * channel(colour & 0xff);
}

double contrast(std::uint32_t first, std::uint32_t second)
{
    const double a = relativeLuminance(first) + 0.05;
    const double b = relativeLuminance(second) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

// Every colour text is written in, on every ground it is written on, at least 4.5:1 (WCAG's
// AA for body text) in both schemes.
TEST(Pages, EveryTextColourReadsOnEveryGroundInBothSchemes)
{
    const std::string& style = pageStyle();
    const std::size_t dark = style.find("@media (prefers-color-scheme:dark)");
    ASSERT_NE(dark, std::string::npos);
    std::map<std::string, std::uint32_t> light = schemeColours(style.substr(0, dark));
    std::map<std::string, std::uint32_t> night = light;
    for (const auto& [name, colour] : schemeColours(style.substr(dark, style.find("}}", dark) - dark)))
        night[name] = colour;
    ASSERT_NE(light.at("ground"), night.at("ground")) << "the dark scheme's colours were read";
    ASSERT_NE(light.at("muted"), night.at("muted"));
    for (const auto* scheme : {&light, &night})
        for (const char* text : {"text", "muted", "accent", "bad", "good"})
            for (const char* ground : {"ground", "panel"}) {
                ASSERT_TRUE(scheme->count(text) && scheme->count(ground)) << text << " " << ground;
                EXPECT_GE(contrast(scheme->at(text), scheme->at(ground)), 4.5)
                    << text << " on " << ground << (scheme == &night ? " (dark)" : " (light)");
            }
    // The charts keep a white ground in both schemes, their caption a grey that reads on it.
    EXPECT_GE(contrast(0x4d4d4d, 0xffffff), 4.5);
}

}  // namespace
