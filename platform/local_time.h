// Shared by the clock implementations: the C library's broken-down time as a LocalTime.
#pragma once

#include <ctime>

#include "platform/clock.h"

LocalTime toLocalTime(const std::tm& broken);
