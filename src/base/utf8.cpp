/*
 * Strict UTF-8 built around DecodeRune, which AppendRune mirrors for encoding. RepairUTF8 and
 * SafeText walk a text with DecodeRune and replace what they reject, while the counting functions
 * only tell lead bytes from continuation bytes. An invalid sequence advances one byte, so every
 * walk makes progress and resynchronises at the next byte.
 */
#include "base/utf8.h"

#include <algorithm>

namespace orvik {

DecodedRune DecodeRune(std::string_view s, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t need;
  char32_t r;
  char32_t min;
  // 0xC0 and 0xC1 only start overlong two-byte forms, and 0xF5 and up would exceed U+10FFFF. Bare
  // continuation bytes 0x80..0xBF also fall to the invalid case.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, r = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, r = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, r = b0 & 0x07, min = 0x10000;
  } else {
    return {kInvalidRune, 1};
  }
  // The last byte needed is s[pos + need], so it must lie before s.size().
  if (pos + need >= s.size()) return {kInvalidRune, 1};
  for (std::size_t i = 1; i <= need; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return {kInvalidRune, 1};
    r = (r << 6) | (b & 0x3F);
  }
  // min rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800. F4 90 80 80 gives
  // 0x110000, above the limit.
  if (r < min || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return {kInvalidRune, 1};
  return {r, need + 1};
}

void AppendRune(std::string& out, char32_t r) {
  // kInvalidRune, being above U+10FFFF, is written as U+FFFD too.
  if (r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) r = kReplacementRune;
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    // For U+00E9: 0xC0 | (0xE9 >> 6) = 0xC3 and 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

std::string RepairUTF8(std::string_view s) {
  std::string out;
  // Only a hint: each invalid byte grows to the three bytes of U+FFFD.
  out.reserve(s.size() + 16);
  std::size_t i = 0;
  while (i < s.size()) {
    const DecodedRune d = DecodeRune(s, i);
    if (d.rune == kInvalidRune) {
      AppendRune(out, kReplacementRune);
    } else {
      out.append(s.substr(i, d.size));
    }
    i += d.size;
  }
  return out;
}

std::size_t CountCodePoints(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) {
    if (!IsContinuationByte(c)) ++n;
  }
  return n;
}

std::size_t CodePointPrefixSize(std::string_view s, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t count = 0; pos < s.size() && count < n; ++count) {
    // The first byte counts whatever its value, then any continuation bytes after it join it. For
    // "é!" with n = 1 the result is 2.
    ++pos;
    while (pos < s.size() && IsContinuationByte(s[pos])) ++pos;
  }
  return pos;
}

namespace {

// Printable ASCII and tab pass through untouched; most text is like that.
bool plainASCII(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= 0x20 && c < 0x7f);
  });
}

}  // namespace

std::string SafeText(std::string_view s) {
  if (plainASCII(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  std::size_t pos = 0;
  while (pos < s.size()) {
    const DecodedRune d = DecodeRune(s, pos);
    const char32_t r = d.rune;
    if (r == kInvalidRune) {
      AppendRune(out, kReplacementRune);
    } else if (r == U'\t') {
      out.push_back('\t');
    } else if (r < 0x20) {
      // U+0000..U+001F map onto U+2400..U+241F, e.g. ESC 0x1b becomes U+241B.
      AppendRune(out, 0x2400 + r);  // the control pictures block mirrors C0
    } else if (r == 0x7f) {
      AppendRune(out, 0x2421);  // ␡
    } else if (r >= 0x80 && r <= 0x9f) {
      AppendRune(out, kReplacementRune);
    } else {
      out.append(s.substr(pos, d.size));
    }
    pos += d.size;
  }
  return out;
}

}  // namespace orvik
