// What the manual page's tests read: a section of the page, and the options a command's --help
// lists, each spelt as the page spells it, so that every option can be looked up there.
#pragma once

#include <string>
#include <vector>

// The text from the heading (".SH OPTIONS") up to the next one named (".SH EXIT STATUS").
std::string manualSection(const std::string& page, const std::string& heading, const std::string& next);

// Every option name on the help's option lines ("  -o,--output TEXT ..." gives "-o" and
// "--output"), each with its hyphens as the page writes them ("\-o", "\-\-output").
std::vector<std::string> helpOptionsAsInPage(const std::string& help);
