#pragma once
// Writing a text as a JSON string literal for files other programs read:
// test fixtures and the demo service write the job service's formats with it.

#include <string>
#include <string_view>

namespace orvik {

// Appends text as a JSON string literal, quotes included. Only what JSON
// requires is escaped (quote, backslash, control characters); every other
// byte, invalid UTF-8 included, is written as it is, so a writer gets exactly
// the bytes it means.
void AppendJSONString(std::string& out, std::string_view text);

}  // namespace orvik
