#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace orvik {
namespace {

// Padding and the short commit both count by first bytes; a prefix of n code
// points never ends inside one.
TEST(CodePoints, CountsAndPrefixesByFirstBytes) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t count;
    std::size_t n;
    std::size_t prefix;
  };
  const Case cases[] = {
      {"empty", "", 0, 3, 0},
      {"ascii", "abcdef", 6, 3, 3},
      {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80x", 4, 3, 9},
      {"prefix longer than the text", "\xc3\xa9z", 2, 5, 3},
      {"no code points wanted", "\xc3\xa9z", 2, 0, 0},
      {"an invalid lead byte counts as one", "a\xffz", 3, 2, 2},
      {"a cut sequence keeps its continuation", "a\xe2\x82", 2, 2, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountCodePoints(c.text), c.count) << c.name;
    EXPECT_EQ(CodePointPrefixSize(c.text, c.n), c.prefix) << c.name;
  }
}

}  // namespace
}  // namespace orvik
