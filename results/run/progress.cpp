// Progress texts of benchlog run; the caller decides where and when they are written.
#include "results/run/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Columns between the brackets. Both bars pad with spaces up to this width, so the text after the
// closing bracket stays in one column while the bar fills.
constexpr int barWidth = 24;

}  // namespace

std::string clockText(double seconds)
{
    // Rounded to whole seconds before it is split, so a carry reaches the minutes: 59.6 becomes 60
    // and prints 1:00, not 0:60. Negative times print 0:00.
    const long long whole = std::max(0LL, std::llround(seconds));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

namespace {

std::string precisionBar(const Progress& progress)
{
    // The clamp matters once elapsed time passes the time allowed: a share above 1 would make the
    // padding count below negative, and its cast to size_t enormous. With no time allowed the bar
    // stays empty instead of dividing by zero.
    const double share = progress.maxSeconds > 0 ? std::clamp(progress.elapsedSeconds / progress.maxSeconds, 0.0, 1.0) : 0.0;
    // Truncated, so the bar is full only when the time is used up: 62 s of 600 s gives 2.48, so 2
    // marks.
    const int filled = static_cast<int>(share * barWidth);
    std::string text = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(barWidth - filled), ' ') + "] " +
                       std::to_string(progress.done) + (progress.done == 1 ? " run" : " runs");
    if (!progress.running.empty())
        text += "  " + progress.running;
    text += "  " + clockText(progress.elapsedSeconds) + " of " + clockText(progress.maxSeconds);
    // Negative means not judged yet and infinite means some figure has no interval, so both are
    // sorted out before the value is printed as a percentage.
    if (progress.worstPercent < 0)
        text += "  target " + percentText(progress.targetPercent);
    else if (!std::isfinite(progress.worstPercent))
        text += "  worst: no interval yet, target " + percentText(progress.targetPercent);
    else
        text += "  worst " + precisionText(progress.worstPercent) + ", target " + percentText(progress.targetPercent);
    return text + "\x1b[K";
}

}  // namespace

std::string progressBar(const Progress& progress)
{
    if (progress.targetPercent > 0)
        return precisionBar(progress);
    // Integer division rounds down: 4 of 10 runs gives 96 / 10, so 9 marks. Nothing clamps here,
    // so done must not exceed total; showLastBar raises total to the number of attempts for that.
    const int filled = progress.total > 0 ? progress.done * barWidth / progress.total : 0;
    std::string text = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(barWidth - filled), ' ') + "] " +
                       std::to_string(progress.done) + "/" + std::to_string(progress.total);
    if (!progress.running.empty())
        text += "  " + progress.running;
    text += "  " + clockText(progress.elapsedSeconds) + " elapsed";
    if (progress.leftSeconds >= 0)
        text += ", about " + clockText(progress.leftSeconds) + " left";
    return text + "\x1b[K";
}

std::string finishedRunLine(const Progress& progress, const std::string& buildName, double runSeconds,
                            const std::string& outcome)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", runSeconds);
    const std::string count =
        progress.total > 0 ? std::to_string(progress.done) + "/" + std::to_string(progress.total) : std::to_string(progress.done);
    return count + " " + buildName + " finished in " + seconds + " s" + outcome;
}
