/*
 * Writes a text as a quoted JSON literal in one pass: ASCII bytes go through a switch of escapes,
 * and each non-ASCII sequence is decoded with DecodeRune, then copied, escaped or replaced.
 */
#include "json/string_literal.h"

#include "base/utf8.h"

namespace orvik {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  out.push_back(hexDigits[(code >> 12) & 0xF]);
  out.push_back(hexDigits[(code >> 8) & 0xF]);
  out.push_back(hexDigits[(code >> 4) & 0xF]);
  out.push_back(hexDigits[code & 0xF]);
}

}  // namespace

void AppendJSONString(std::string& out, std::string_view s) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        // Escaped so that the text is safe to embed in HTML.
        case '<':
        case '>':
        case '&':
          appendUnicodeEscape(out, c);
          break;
        default:
          if (c < 0x20) {
            appendUnicodeEscape(out, c);
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
      ++i;
      continue;
    }
    const DecodedRune d = DecodeRune(s, i);
    if (d.rune == kInvalidRune) {
      out += "\\ufffd";
    } else if (d.rune == 0x2028 || d.rune == 0x2029) {
      // Line and paragraph separators end lines in JavaScript.
      appendUnicodeEscape(out, static_cast<unsigned>(d.rune));
    } else {
      out.append(s.substr(i, d.size));
    }
    i += d.size;
  }
  out.push_back('"');
}

}  // namespace orvik
