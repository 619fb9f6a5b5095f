// The texts of the progress bar and of the plain lines.
#include <gtest/gtest.h>

#include <limits>

#include "results/run/progress.h"

namespace {

// Pins the exact texts, control characters included, that clockText, progressBar and
// finishedRunLine give for chosen states. The bar cases cover both a planned number of runs and a
// run to a target precision, where the time allowed takes the place of the count.
TEST(ClockText, MinutesAndSecondsThenHours)
{
    // Seconds are rounded, not cut: 59.6 gives 1:00. Hours appear once needed, 3723 being 3600 +
    // 120 + 3, and a negative time shows as zero.
    const std::pair<double, const char*> cases[] = {{0, "0:00"}, {59.4, "0:59"}, {59.6, "1:00"}, {605, "10:05"}, {3723, "1:02:03"}, {-2, "0:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(clockText(seconds), text) << seconds;
}

TEST(ProgressBar, ShowsRunsDoneTheRunningBuildTheTimeAndWhatIsLeft)
{
    const std::string bar = progressBar({3, 12, "orvane-v3", 42, 126});
    // The bar has 24 cells, so 3 of 12 runs fill 6. The carriage return redraws the line in place
    // and the closing escape clears what a longer text left behind.
    EXPECT_EQ(bar, "\r[######                  ] 3/12  orvane-v3  0:42 elapsed, about 2:06 left\x1b[K");
    // A time left of -1 means unknown and drops the "about ... left" part.
    EXPECT_EQ(progressBar({0, 4, "veskar", 0, -1}), "\r[                        ] 0/4  veskar  0:00 elapsed\x1b[K");
    // The first 35 characters end just after "1:", enough to show a full bar and the minutes of 70
    // seconds.
    EXPECT_EQ(progressBar({4, 4, "", 70, -1}).substr(0, 35), "\r[########################] 4/4  1:");
}

// Each row: the state of a --precision run, and the bar it shows.
struct PrecisionBarCase {
    const char* name;
    Progress progress;
    const char* bar;
};

TEST(ProgressBar, UnderPrecisionFillsWithTheTimeAllowedAndShowsTheLeastPreciseFigure)
{
    // The planned count stays 0 and the time left -1, so the bar has only the 600 seconds allowed
    // to fill by.
    auto state = [](int done, double elapsed, double worst) {
        Progress progress{done, 0, "veskar", elapsed, -1};
        progress.targetPercent = 2;
        progress.maxSeconds = 600;
        progress.worstPercent = worst;
        return progress;
    };
    // The cells follow elapsed over allowed time: 150 of 600 seconds fill 6 of 24, and 640 stops
    // at 24 while the clock text still shows 10:40. A worst value of -1 leaves that part out,
    // infinity is put in words, and 2500 is capped to ">999 %".
    const PrecisionBarCase cases[] = {
        {"before the first judgement", state(1, 3, -1),
         "\r[                        ] 1 run  veskar  0:03 of 10:00  target 2 %\x1b[K"},
        {"judged", state(41, 150, 3.44), "\r[######                  ] 41 runs  veskar  2:30 of 10:00  worst 3.4 %, target 2 %\x1b[K"},
        {"a figure without an interval", state(40, 300, std::numeric_limits<double>::infinity()),
         "\r[############            ] 40 runs  veskar  5:00 of 10:00  worst: no interval yet, target 2 %\x1b[K"},
        {"far off", state(40, 300, 2500), "\r[############            ] 40 runs  veskar  5:00 of 10:00  worst >999 %, target 2 %\x1b[K"},
        {"past the time allowed", state(400, 640, 1.5),
         "\r[########################] 400 runs  veskar  10:40 of 10:00  worst 1.5 %, target 2 %\x1b[K"},
    };
    for (const PrecisionBarCase& row : cases)
        EXPECT_EQ(progressBar(row.progress), row.bar) << row.name;
}

TEST(FinishedRunLine, OneLinePerRunWithItsOutcome)
{
    EXPECT_EQ(finishedRunLine({2, 10, "", 0, -1}, "veskar", 3.26, ""), "2/10 veskar finished in 3.3 s");
    EXPECT_EQ(finishedRunLine({1, 2, "", 0, -1}, "orvane", 0.04, ": failed, exit status 1"),
              "1/2 orvane finished in 0.0 s: failed, exit status 1");
    // --precision plans no count.
    EXPECT_EQ(finishedRunLine({7, 0, "", 0, -1}, "veskar", 3.26, ""), "7 veskar finished in 3.3 s");
}

}  // namespace
