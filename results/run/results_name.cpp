// Two runs started in the same second, or a name someone planted in a shared folder, must not
// meet in one file, so the name is made new rather than opened. A host name may hold characters
// a file name should not; they become '_'.
#include "results/run/results_name.h"

#include "results/run/time_text.h"

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string defaultFileStem(const std::string& host, const LocalTime& time)
{
    std::string safeHost;
    for (char c : host)
        safeHost += isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ? c : '_';
    if (safeHost.empty())
        safeHost = "host";
    return "benchlog-" + safeHost + "-" + compactTime(time);
}

IoResult openNumberedNewFile(ReplacementFile& file, const std::string& folder, const std::string& stem)
{
    constexpr int tries = 1000;
    IoResult opened;
    for (int number = 1; number <= tries; ++number) {
        std::string name = folder.empty() ? stem : folder + "/" + stem;
        if (number > 1) {
            name += '-';
            name += std::to_string(number);
        }
        name += ".json";
        opened = openNewFile(file, name) ? ioDone() : ioFailed();
        if (opened.done || opened.error != EEXIST)
            return opened;
    }
    return opened;
}
