#pragma once
// Strict UTF-8 decoding, one code point at a time, and counting code points
// by their first bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvik {

struct DecodedRune {
  char32_t rune;     // the code point, or kInvalidRune
  std::size_t size;  // bytes consumed: 1 for an invalid byte
};

inline constexpr char32_t kInvalidRune = 0xFFFFFFFF;
inline constexpr char32_t kReplacementRune = 0xFFFD;

// Decodes the code point at s[pos] (pos < s.size()). Overlong forms,
// surrogates, values above U+10FFFF and cut sequences are invalid; an invalid
// sequence consumes exactly one byte.
DecodedRune DecodeRune(std::string_view s, std::size_t pos);

// Appends the UTF-8 encoding of r; a surrogate or a value above U+10FFFF is
// written as U+FFFD.
void AppendRune(std::string& out, char32_t r);

// The text with each invalid byte replaced by U+FFFD.
std::string RepairUTF8(std::string_view s);

// Untrusted text made safe to show on a terminal or hand to another program
// that may show it: C0 controls and DEL become their Unicode control
// pictures (ESC shows as "␛"), C1 controls, which have no pictures, and
// invalid bytes become U+FFFD; tabs are kept. Every replacement is one
// column wide.
std::string SafeText(std::string_view s);

// A byte that continues a code point (10xxxxxx) rather than starting one.
inline constexpr bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The number of code points in s, counting every byte that is not a
// continuation byte; no decoding, so an invalid byte counts as one.
std::size_t CountCodePoints(std::string_view s);

// The length in bytes of the first n code points of s: each one a byte and
// the continuation bytes after it. s.size() when s holds fewer.
std::size_t CodePointPrefixSize(std::string_view s, std::size_t n);

}  // namespace orvik
