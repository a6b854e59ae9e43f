#pragma once
// Left-aligned table cells padded the printf way.

#include <string>
#include <string_view>

namespace orvik::monitor {

// s followed by spaces up to n characters, counting code points rather than
// display columns, like a "%-*s" field; s is never cut.
std::string padRight(std::string_view s, int n);

}  // namespace orvik::monitor
