// What a number printed by our programs looks like, judged in one place for every reader: an
// optional '-', digits, and a point with digits after it; nothing else (no blanks, no '+', no
// exponent, no "inf"), so that the text can go into a CSV row or a JSON document as it stands.
#pragma once

#include <string_view>

struct PrintedNumber {
    bool isNumber = false;     // of the shape above
    int decimals = -1;         // digits after the point; -1 where there is no point
    bool plainWhole = false;   // the whole part as printf writes it: "0", or digits without a leading zero
    bool withinDouble = false; // reads as a finite double (printf never prints a longer one)
};

PrintedNumber printedNumber(std::string_view text);
