// A stretch of a series read again from the job database: the points of the
// asked metric in the seq range and x window, whether the read covered the
// whole range or the row limit cut it, and a source with no database.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"
#include "monitor/sources/querier.h"
#include "pass_helpers.h"

namespace orvik::monitor {
namespace {

using testing_ids::ample;

TEST(SeriesDetailRead, ReadsTheRangeWithinItsBounds) {
  testing::TempDir dir;
  testing::StateHome home{dir.path()};
  ORVIK_ASSERT_OK(home.CreateJobsDB());
  ORVIK_ASSERT_OK(home.AddJobs({testing::MakeJob("a", "running")}));
  ORVIK_ASSERT_OK(home.AddMetricEvents("a", 1, 50, "loss"));
  ORVIK_ASSERT_OK(home.AddEvents({testing::MakeEvent("a", 51, "log")}));
  auto q = NewQuerier(home.config());

  struct tc {
    const char* name;
    DetailRequest req;
    std::vector<double> xs;
    bool complete;
  };
  const auto xs = [](int from, int to) {
    std::vector<double> out;
    for (int x = from; x <= to; ++x) out.push_back(x);
    return out;
  };
  const std::vector<tc> cases = {
      {"a seq range", {{"a", "loss"}, 10, 20, 0, 1000, 100}, xs(10, 20), true},
      {"an x window inside it", {{"a", "loss"}, 10, 20, 12, 14, 100}, xs(12, 14), true},
      {"cut by the row limit", {{"a", "loss"}, 1, 50, 0, 1000, 10}, xs(1, 10), false},
      {"as many rows as the limit", {{"a", "loss"}, 1, 10, 0, 1000, 10}, xs(1, 10), true},
      {"past the last event", {{"a", "loss"}, 45, 60, 0, 1000, 100}, xs(45, 50), true},
      {"another metric", {{"a", "acc"}, 1, 50, 0, 1000, 100}, {}, true},
      {"another job", {{"b", "loss"}, 1, 50, 0, 1000, 100}, {}, true},
  };
  for (const tc& c : cases) {
    SCOPED_TRACE(c.name);
    const SeriesDetail d = q->ReadDetail(ample(), c.req);
    EXPECT_FALSE(d.Unavailable);
    EXPECT_EQ(d.Complete, c.complete);
    EXPECT_EQ(d.Req, c.req);
    std::vector<double> got;
    for (const Point& p : d.Points) got.push_back(p.X);
    EXPECT_EQ(got, c.xs);
  }
  q->Close();
}

TEST(SeriesDetailRead, WithoutADatabaseNothingCanBeReadAgain) {
  testing::TempDir dir;
  testing::StateHome home{dir.path()};
  auto q = NewQuerier(home.config());
  const SeriesDetail d = q->ReadDetail(ample(), DetailRequest{{"a", "loss"}, 1, 10, 0, 10, 100});
  EXPECT_TRUE(d.Unavailable);
  EXPECT_TRUE(d.Points.empty());
  q->Close();
}

}  // namespace
}  // namespace orvik::monitor
