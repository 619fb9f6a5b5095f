// A section of the manual page, and a help text's options as the page spells them.
#include "results/tests/manual_page.h"

#include <sstream>

// Cuts a section from a manual page's text, and respells a help text's options with the page's
// escaped hyphens.
std::string manualSection(const std::string& page, const std::string& heading, const std::string& next)
{
    const std::size_t start = page.find(heading);
    // Without the heading, substr throws std::out_of_range; without next, it takes the rest of the
    // page.
    return page.substr(start, page.find(next) - start);
}

std::vector<std::string> helpOptionsAsInPage(const std::string& help)
{
    std::vector<std::string> options;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  -", 0) != 0)
            continue;
        // In "  -o,--output TEXT" the first space from position 2 is at 13, so 11 characters are
        // taken: "-o,--output".
        const std::string names = line.substr(2, line.find_first_of(" :", 2) - 2);
        std::istringstream each(names);
        for (std::string option; std::getline(each, option, ',');) {
            std::string inPage;
            for (char c : option)
                inPage += c == '-' ? std::string("\\-") : std::string(1, c);
            options.push_back(inPage);
        }
    }
    return options;
}
