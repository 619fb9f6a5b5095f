#include "results/history/store_time.h"

#include <ctime>

std::string utcNowText()
{
    const std::time_t now = std::time(nullptr);
    char text[32] = "";
    // One thread adds sessions, so gmtime's shared result is safe here.
    if (const std::tm* parts = std::gmtime(&now); parts != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", parts);
    return text;
}
