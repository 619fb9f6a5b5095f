// A local time as text: the ISO form the results file records, and the compact stamp of the
// default results name.
#pragma once

#include <string>

#include "platform/clock.h"

// "2026-03-14T09:05:07".
std::string isoTime(const LocalTime& time);

// "20260314-090507": sorts as the time does and holds no character a file name should not.
std::string compactTime(const LocalTime& time);
