// Finding text without regard to letter case, as the lower pane's search
// matches and marks it.

#include "base/fold_find.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace orvik {
namespace {

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(FindFolded, MatchesWithoutRegardToCase) {
  struct Case {
    const char* name;
    std::string hay;
    std::string needle;
    Ranges want;
  };
  const Case cases[] = {
      {"ASCII, any case", "Loss loss LOSS", "lOsS", {{0, 4}, {5, 9}, {10, 14}}},
      {"non-ASCII letters", "Ärger ÄRGER", "är", {{0, 3}, {7, 10}}},
      {"no overlap", "aaaa", "aa", {{0, 2}, {2, 4}}},
      {"wide characters", "進捗 進捗", "捗", {{3, 6}, {10, 13}}},
      {"empty needle", "abc", "", {}},
      {"absent", "abc", "x", {}},
      {"invalid bytes match only themselves",
       "a\xff"
       "b a\xfe"
       "b",
       "a\xff",
       {{0, 2}}},
      {"needle longer than the text", "ab", "abc", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindFolded(c.hay, c.needle), c.want);
    EXPECT_EQ(ContainsFolded(c.hay, c.needle), !c.want.empty());
  }
}

}  // namespace
}  // namespace orvik
