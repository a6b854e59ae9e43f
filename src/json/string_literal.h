#pragma once
// Writing a text as a JSON string literal: the one encoder of texts for the
// compact data column, the test fixtures and the demo service.

#include <string>
#include <string_view>

namespace orvik {

// Appends text as a JSON string literal, quotes included. Quote, backslash
// and control characters are escaped as JSON requires; "<", ">" and "&" as
// \u escapes so that the literal is safe inside HTML; U+2028 and U+2029 as
// \u escapes since they end lines in JavaScript. Each invalid UTF-8 byte is
// written as \ufffd, so the literal is always valid UTF-8.
void AppendJSONString(std::string& out, std::string_view text);

}  // namespace orvik
