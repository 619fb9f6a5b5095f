// A line is cut only where one word alone is wider than it; the cut line's rest is dropped, as
// the table model's cut columns drop theirs.
#include "results/formats/wrapped_text.h"

#include "results/formats/table.h"

void appendWrapped(std::string& out, const std::string& text, std::size_t width, const std::string& indent)
{
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return;
    std::string line = text.substr(0, start);
    const std::string lead = line;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && displayWidth(line) + 1 + displayWidth(word) > width) {
            out += line + "\n";
            line = indent;
        }
        line += (line == lead || line == indent ? "" : " ") + word;
        while (displayWidth(line) > width) {
            out += cutToWidth(line, width) + "\n";
            line = indent;
        }
        start = end + 1;
    }
    if (!line.empty() && line != indent)
        out += line + "\n";
}
