// Below the structural bytes a search by table: the runs go by at the speed of a table look-up.
#include "results/report/json_nesting.h"

#include <array>

namespace {

// Indexed by byte value and built at compile time. A byte it leaves false can change neither depth
// nor string state, so the search may step over it unseen.
constexpr std::array<bool, 256> structural = [] {
    std::array<bool, 256> table{};
    for (const unsigned char c : {'"', '\\', '{', '}', '[', ']'})
        table[c] = true;
    return table;
}();

}  // namespace

const char* passNesting(JsonNesting& nesting, const char* at, const char* end, long long until)
{
    while (at < end) {
        // Settled before the search, because a backslash can be the last byte of one call and the
        // quote it escapes the first of the next.
        if (nesting.escaped) {
            nesting.escaped = false;
            ++at;
            continue;
        }
        while (at < end && !structural[static_cast<unsigned char>(*at)])
            ++at;
        if (at == end)
            break;
        const char c = *at++;
        if (c == '"') {
            nesting.inString = !nesting.inString;
        } else if (c == '\\') {
            nesting.escaped = nesting.inString;
        } else if (!nesting.inString) {
            // With until 0, {"a":[1]} takes depth through 1, 2, 1 and 0, and the return points
            // just past the last brace.
            if (c == '{' || c == '[')
                ++nesting.depth;
            else if (--nesting.depth == until)
                return at;
        }
    }
    return at;
}
