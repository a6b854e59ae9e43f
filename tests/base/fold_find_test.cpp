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
  // Ranges are byte offsets, begin inclusive and end exclusive, and matching resumes after each
  // match, so "aaaa" gives two ranges. Ä takes two bytes, so "Ärger" matches "är" over {0, 3}; the
  // three-byte sign in the last case makes a four-letter match six bytes long.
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
      {"a failed start, then a match one byte on", "aab", "ab", {{1, 3}}},
      {"both cases of the first letter, in turn", "eEe Ee", "ee", {{0, 2}, {4, 6}}},
      {"a first byte that is no letter", "loss=0.12 acc=0.1", "=0.1", {{4, 8}, {13, 17}}},
      {"a match at the very end", "step eval", "EVAL", {{5, 9}}},
      {"a sign that folds to an ASCII letter", "\u212Aeep keep", "keep", {{0, 6}, {7, 11}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ContainsFolded must agree with FindFolded: true exactly when at least one range is found, so
    // it is false for an empty needle.
    EXPECT_EQ(FindFolded(c.hay, c.needle), c.want);
    EXPECT_EQ(ContainsFolded(c.hay, c.needle), !c.want.empty());
  }
}

}  // namespace
}  // namespace orvik
