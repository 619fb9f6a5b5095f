// The text of veskar's closing report, and the calibration line printed before it: every label,
// field width and format, defined once. The report writes through these formats and benchlog
// reads captured output back through the very same ones, so the two cannot drift apart.
#pragma once

inline constexpr char elapsedFormat[] = "\nTotal elapsed time including overhead was: %6.3lf seconds.\n\n";
inline constexpr char tableHeadingLine[] = "\n\n                      seconds   operations/second\n";
inline constexpr char tableRuleLine[] = "----------------------------------------------------------------------\n";

// The same row with its rates, and with systemMissingRateText in their place for a 0-second
// test; the "%8s" fields keep every label and column where it always is.
struct RowFormats {
    const char* withRates;
    const char* withoutRates;
};

// Null loop, integer, multiply, floating point: seconds and operations per second.
inline constexpr RowFormats processorRowFormats[] = {
    {"Null loop:             %6.3lf \t   %8.0lf\n", "Null loop:             %6.3lf \t   %8s\n"},
    {"Integer:               %6.3lf \t   %8.0lf\n", "Integer:               %6.3lf \t   %8s\n"},
    {"Multiply:              %6.3lf \t   %8.0lf\n", "Multiply:              %6.3lf \t   %8s\n"},
    {"Floating point:        %6.3lf \t   %8.0lf\n", "Floating point:        %6.3lf \t   %8s\n"},
};

// Create arrays, copy array, random copy: seconds, operations and bytes per second.
inline constexpr RowFormats memoryRowFormats[] = {
    {"Create arrays:         %6.3lf \t   %8.0lf \t %8.0lf Bytes/s\n",
     "Create arrays:         %6.3lf \t   %8s \t %8s Bytes/s\n"},
    {"Copy array:            %6.3lf \t   %8.0lf \t %8.0lf Bytes/s\n",
     "Copy array:            %6.3lf \t   %8s \t %8s Bytes/s\n"},
    {"Random copy array:     %6.3lf \t   %8.0lf \t %8.0lf Bytes/s\n",
     "Random copy array:     %6.3lf \t   %8s \t %8s Bytes/s\n"},
};

inline constexpr RowFormats totalRowFormats = {"\n\n   Total:              %6.3lf \t   %8.0lf\n",
                                               "\n\n   Total:              %6.3lf \t   %8s\n"};

inline constexpr char systemMissingRateText[] = "n/a";

// Printed by the floating-point calibration, before the report; a tool that reads captured
// output takes the count from it.
inline constexpr char calibrationFormat[] = "In 3 seconds %li tests were completed...\n";
