#include "base/text_cap.h"

#include <gtest/gtest.h>

#include <string>

namespace orvik {
namespace {

TEST(CapText, KeepsWhatFitsAndCutsTheRestOnACharacterBoundary) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string want;
  };
  const Case cases[] = {
      {"", 4, ""},
      {"abcd", 4, "abcd"},
      {"abcde", 4, "abcd…"},
      // The cut falls inside a character of two, three and four bytes: the
      // whole character goes.
      {"abc\xc3\xa9", 4, "abc…"},
      {"ab\xe2\x82\xac", 4, "ab…"},
      {"a\xe2\x82\xac", 3, "a…"},
      {"a\xf0\x9f\x98\x80", 4, "a…"},
      {"a\xf0\x9f\x98\x80", 3, "a…"},
      {"a\xf0\x9f\x98\x80z", 5, "a\xf0\x9f\x98\x80…"},
      // Stray continuation bytes make the cut step back three at most.
      {"ab\x80\x80\x80\x80\x80\x80", 6, "ab\x80…"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CapText(c.text, c.max), c.want) << ::testing::PrintToString(c.text) << " " << c.max;
  }
}

TEST(CapText, AHugeTextCostsOneBoundedCopy) {
  const std::string huge(10 << 20, 'n');
  const std::string capped = CapText(huge);
  EXPECT_EQ(capped.size(), kMaxTextBytes + kCutMark.size());
  EXPECT_TRUE(capped.ends_with(kCutMark));
  EXPECT_EQ(CapText(huge.substr(0, kMaxTextBytes)), huge.substr(0, kMaxTextBytes));
}

TEST(CapDocument, AnOversizedDocumentIsEmpty) {
  EXPECT_EQ(CapDocument("[\"a\"]", 5), "[\"a\"]");
  EXPECT_EQ(CapDocument("[\"ab\"]", 5), "");
}

}  // namespace
}  // namespace orvik
