// The moment a session was added, as the store writes it: ISO 8601 in UTC.
#pragma once

#include <string>

std::string utcNowText();
