// Prose for a terminal of a given width: words broken into lines at spaces, the later lines
// indented, widths in characters as the table model counts them. A word longer than a line (a
// name from a file) is cut, its cut marked, so that no line is ever wider than asked.
#pragma once

#include <cstddef>
#include <string>

// Appends text's lines, each ending in a line end; the blanks text starts with lead its first
// line. Nothing for a text of blanks only.
void appendWrapped(std::string& out, const std::string& text, std::size_t width, const std::string& indent);
