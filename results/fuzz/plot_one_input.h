// What benchlog plot makes of one input's bytes, for the plot fuzz target and the unit test that
// replays its seeds and regressions: the input read as plot reads a file, a title taken from its
// first line (so titles of any bytes are tried too), and the chart drawn.
#pragma once

#include <string>
#include <string_view>

// The SVG, or "" when the bytes hold no run to draw.
std::string chartOfBytes(std::string_view bytes);
