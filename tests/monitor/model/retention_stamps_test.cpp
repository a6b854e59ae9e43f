#include "monitor/model/retention_stamps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace orvik::monitor {
namespace {

using ::testing::UnorderedElementsAreArray;

TEST(RetentionStamps, BeyondNewestKeepsTheMostRecentlyCharted) {
  // a and b charted in pass 3, c in pass 2, d in pass 1; e never.
  RetentionStamps stamps;
  stamps.chartedAt = {{"a", 3}, {"b", 3}, {"c", 2}, {"d", 1}};
  stamps.pass = 3;
  const std::unordered_set<std::string> departed{"a", "b", "c", "d", "e"};
  struct Case {
    std::size_t keep;
    std::vector<std::string> dropped;
  };
  const Case cases[] = {
      {5, {}},
      {9, {}},
      {4, {"e"}},                      // never charted goes first
      {3, {"d", "e"}},                 //
      {1, {"b", "c", "d", "e"}},       // one pass's jobs go by id: a stays
      {0, {"a", "b", "c", "d", "e"}},  //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep);
    EXPECT_THAT(stamps.beyondNewest(departed, c.keep), UnorderedElementsAreArray(c.dropped));
  }
}

}  // namespace
}  // namespace orvik::monitor
