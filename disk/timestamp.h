// The time-stamp text of the report heading: "Sun Aug  7 09:05:03 1994" and a newline.
#pragma once

#include "platform/clock.h"

// 24 characters, the newline and the terminator, for years of four digits; wider years widen
// the text and still fit.
inline constexpr int timestampTextSize = 32;

void formatTimestamp(const LocalTime& time, char (&text)[timestampTextSize]);
