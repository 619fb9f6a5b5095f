// The SVG writer: elements appended to one document text, and the texts that go into it made
// safe and made to fit. Any text from outside (a title, a file name, a host) may hold bytes that
// are not UTF-8 or characters XML does not allow; they become U+FFFD here, so the chart is
// well-formed whatever the inputs were called. Widths are estimated from the characters, since
// the writer cannot ask the browser that will draw them; the estimate errs wide.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// A coordinate with one decimal, and a figure with all the digits a reader needs to get it back.
std::string coordinate(double value);
std::string exactNumber(double value);

// Valid UTF-8 of characters XML allows and a reader can see: bytes that are not UTF-8, control
// characters, non-characters and characters that reorder what follows them (utf8_text.h) become
// U+FFFD, tabs and line ends a space.
std::string visibleText(std::string_view text);
// visibleText with XML's special characters escaped, ready for an element or an attribute.
std::string xmlText(std::string_view text);

// How wide text is drawn, in pixels, at a font size; a little wider than DejaVu Sans draws it.
double textWidth(std::string_view visible, double fontSize, bool bold = false);
// The text if it fits width, else its start and end around an ellipsis; whole characters only.
std::string shortenedToFit(std::string_view visible, double width, double fontSize, bool bold = false);
// Up to maxLines lines of at most width, broken at spaces where a line has one; the last line
// ends in an ellipsis when the text is longer still.
std::vector<std::string> wrappedToFit(std::string_view visible, double width, double fontSize, bool bold,
                                      int maxLines);

struct Svg {
    std::string text;

    void add(const std::string& element) { text += element + "\n"; }
    void line(double x1, double y1, double x2, double y2, const std::string& style);
    // words are escaped here; style is the writer's own attributes.
    void label(double x, double y, std::string_view words, const std::string& style);
};
