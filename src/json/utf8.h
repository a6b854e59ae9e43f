#pragma once
// UTF-8 helpers shared by the decoder and the encoder. Validity follows the
// standard rules: no overlong forms, no surrogates, nothing above U+10FFFF;
// a byte that does not start a valid sequence counts as one bad byte.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvik::utf8 {

inline constexpr char32_t ReplacementChar = 0xFFFD;

// Decodes the sequence at the start of s (which must not be empty). Returns
// its length in bytes and stores the code point in rune; a bad byte gives
// length 1 and ReplacementChar.
std::size_t DecodeRune(std::string_view s, char32_t& rune);

// Appends the UTF-8 form of rune.
void AppendRune(std::string& out, char32_t rune);

// The text with each bad byte replaced by U+FFFD.
std::string Repair(std::string_view s);

}  // namespace orvik::utf8
