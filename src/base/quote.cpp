/*
 * Quotes text by walking it one code point at a time with DecodeRune. Each invalid byte becomes
 * \xHH, common controls and the quote and backslash get short escapes, and printable code points
 * keep their original bytes. Any other code point gets a hex escape sized to its value.
 */
#include "base/quote.h"

#include <fmt/format.h>
#include <utf8proc.h>

#include "base/utf8.h"

namespace orvik {

namespace {

// Whether a code point is printable: a letter, mark, number, punctuation or
// symbol, or the ASCII space.
bool isPrintableRune(char32_t r) {
  // Space is a separator (Zs), which the switch does not list, so it is allowed here. Other
  // separators and the control, format, private-use and unassigned categories fall to default and
  // are escaped.
  if (r == ' ') return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(r))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string QuoteText(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    DecodedRune d = DecodeRune(text, i);
    // An invalid sequence consumes only one byte, so each bad byte of a cut sequence shows as its
    // own \xHH.
    if (d.rune == kInvalidRune) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[i]));
      i += d.size;
      continue;
    }
    const char32_t r = d.rune;
    switch (r) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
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
      case '\v':
        out += "\\v";
        break;
      default:
        if (isPrintableRune(r)) {
          // These are the original bytes, which for a valid code point are its UTF-8 encoding.
          out.append(text.substr(i, d.size));
        } else if (r < ' ' || r == 0x7F) {
          out += fmt::format("\\x{:02x}", static_cast<unsigned>(r));
        } else if (r < 0x10000) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned>(r));
        } else {
          // Code points from U+10000, e.g. private-use U+F0000 gives \U000f0000.
          out += fmt::format("\\U{:08x}", static_cast<unsigned>(r));
        }
    }
    i += d.size;
  }
  out += '"';
  return out;
}

}  // namespace orvik
