#pragma once
// Quoting of untrusted text for messages on the standard streams.

#include <string>
#include <string_view>

namespace orvik {

// The text in double quotes with backslash escapes for quotes, backslashes,
// control and non-printable characters (\n, \t, ..., \xHH, \uHHHH,
// \UHHHHHHHH); invalid UTF-8 bytes become \xHH. Printable Unicode is kept.
std::string QuoteText(std::string_view text);

}  // namespace orvik
