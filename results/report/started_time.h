// The time stamp of orvane's heading ("Sun Aug  7 09:05:03 1994") as ISO 8601 local time without
// a zone ("1994-08-07T09:05:03").
#pragma once

#include <optional>
#include <string>
#include <string_view>

// None when the text is not a time stamp as orvane prints it.
std::optional<std::string> isoStartedTime(std::string_view stamp);
