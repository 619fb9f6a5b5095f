// The texts of the progress bar and of the plain lines.
#include <gtest/gtest.h>

#include "results/run/progress.h"

namespace {

TEST(ClockText, MinutesAndSecondsThenHours)
{
    const std::pair<double, const char*> cases[] = {{0, "0:00"}, {59.4, "0:59"}, {59.6, "1:00"}, {605, "10:05"}, {3723, "1:02:03"}, {-2, "0:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(clockText(seconds), text) << seconds;
}

TEST(ProgressBar, ShowsRunsDoneTheRunningBuildTheTimeAndWhatIsLeft)
{
    const std::string bar = progressBar({3, 12, "orvane-v3", 42, 126});
    EXPECT_EQ(bar, "\r[######                  ] 3/12  orvane-v3  0:42 elapsed, about 2:06 left\x1b[K");
    EXPECT_EQ(progressBar({0, 4, "veskar", 0, -1}), "\r[                        ] 0/4  veskar  0:00 elapsed\x1b[K");
    EXPECT_EQ(progressBar({4, 4, "", 70, -1}).substr(0, 35), "\r[########################] 4/4  1:");
}

TEST(FinishedRunLine, OneLinePerRunWithItsOutcome)
{
    EXPECT_EQ(finishedRunLine({2, 10, "", 0, -1}, "veskar", 3.26, ""), "benchlog: 2/10 veskar finished in 3.3 s\n");
    EXPECT_EQ(finishedRunLine({1, 2, "", 0, -1}, "orvane", 0.04, ": failed, exit status 1"),
              "benchlog: 1/2 orvane finished in 0.0 s: failed, exit status 1\n");
}

}  // namespace
