// A double's largest value has 309 whole digits, so a shorter whole part is always within range
// and only a longer one is read to tell: reading every field that way would cost the text reader
// a conversion per figure.
#include "results/report/printed_number.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') <= 9;
}

}  // namespace

PrintedNumber printedNumber(std::string_view text)
{
    PrintedNumber result;
    std::size_t at = !text.empty() && text.front() == '-' ? 1 : 0;
    const std::size_t wholeStart = at;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    const std::size_t wholeDigits = at - wholeStart;
    if (wholeDigits == 0)
        return result;
    if (at < text.size() && text[at] == '.') {
        const std::size_t decimalsStart = ++at;
        while (at < text.size() && isDigit(text[at]))
            ++at;
        if (at == decimalsStart)
            return result;
        result.decimals = static_cast<int>(at - decimalsStart);
    }
    if (at != text.size())
        return result;
    result.isNumber = true;
    result.plainWhole = wholeDigits == 1 || text[wholeStart] != '0';
    result.withinDouble = wholeDigits < 309 || std::isfinite(std::strtod(std::string(text).c_str(), nullptr));
    return result;
}
