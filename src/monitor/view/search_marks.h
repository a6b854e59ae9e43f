#pragma once
// How the lower pane marks what its search found.

#include <string>
#include <string_view>

#include "monitor/view/palettes.h"

namespace orvik::monitor {

// text with every occurrence of query (letter case ignored) drawn on the
// match background; on the line of the current match in the stronger one.
// Unchanged when query is empty or absent.
std::string markMatches(std::string_view text, std::string_view query, bool current, Theme theme);

// " · match i/N" for the title of a searched pane (i is 0 before the first
// jump); empty without a search text.
std::string matchCounter(std::string_view query, int current, std::size_t count);

}  // namespace orvik::monitor
