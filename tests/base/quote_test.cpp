/*
 * Table tests for QuoteText, which wraps text in double quotes, escapes quotes, backslashes,
 * controls, invalid bytes and invisible code points, and passes printable characters through, and
 * for DecodeRune.
 */
#include "base/quote.h"

#include <gtest/gtest.h>

#include "base/utf8.h"

namespace orvik {
namespace {

TEST(QuoteText, Table) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", "\"\""},
      {"monitor", "\"monitor\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""},
      {"\a\b\f\n\r\t\v", "\"\\a\\b\\f\\n\\r\\t\\v\""},
      {"\x01\x1b\x7f", "\"\\x01\\x1b\\x7f\""},
      {"\xff", "\"\\xff\""},
      {"\xe2\x82", "\"\\xe2\\x82\""},           // cut sequence: each byte escaped
      {"\xc0\xaf", "\"\\xc0\\xaf\""},           // overlong form
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},  // surrogate
      {"\xc2\x85", "\"\\u0085\""},              // C1 control
      {"\xe2\x80\xae", "\"\\u202e\""},          // bidi override is a format character
      {"\xf3\xa0\x80\x81", "\"\\U000e0001\""},  // tag character
      {"\xe7\x95\x8c\xf0\x9f\x98\x80", "\"\xe7\x95\x8c\xf0\x9f\x98\x80\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteText(c.in), c.want);
}

TEST(DecodeRune, ValidAndInvalid) {
  struct Case {
    std::string in;
    char32_t rune;
    std::size_t size;
  } cases[] = {
      {"a", 'a', 1},
      {"\xc3\xa9", 0xE9, 2},
      {"\xe7\x95\x8c", 0x754C, 3},
      {"\xf0\x9f\x98\x80", 0x1F600, 4},
      {"\x80", kInvalidRune, 1},
      {"\xc3", kInvalidRune, 1},
      {"\xe0\x80\x80", kInvalidRune, 1},
      {"\xf4\x90\x80\x80", kInvalidRune, 1},
  };
  // An invalid start always reports size 1, so a caller steps one byte and tries again at the
  // next.
  for (const auto& c : cases) {
    DecodedRune d = DecodeRune(c.in, 0);
    EXPECT_EQ(d.rune, c.rune) << c.in;
    EXPECT_EQ(d.size, c.size) << c.in;
  }
}

}  // namespace
}  // namespace orvik
