#include "monitor/model/stall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "model_builders.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using modeltest::fixedNow;

// Event times, newest first, given as seconds before now (negative: ahead).
std::vector<WallTime> agoSeconds(const std::vector<double>& ago) {
  std::vector<WallTime> out;
  for (double s : ago) {
    out.push_back(fixedNow -
                  std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(s)));
  }
  return out;
}

// Every `gap` seconds, the newest `quiet` seconds ago.
std::vector<double> steady(double quiet, double gap, int n = 9) {
  std::vector<double> out;
  for (int i = 0; i < n; ++i) out.push_back(quiet + gap * i);
  return out;
}

TEST(StallRule, QuietAgainstTheJobsOwnRhythm) {
  struct Case {
    const char* name;
    std::vector<double> ago;
    std::optional<std::chrono::seconds> want;  // the quiet time when stalled
  };
  const std::vector<Case> cases = {
      {"fast job, just past the floor", steady(121, 1), 121s},
      {"fast job, at the floor", steady(120, 1), std::nullopt},
      {"fast job, well inside the floor", steady(30, 1), std::nullopt},
      // Writes every 60 s: ten gaps are 600 s, more than the floor.
      {"slow job, past the floor but within ten gaps", steady(300, 60), std::nullopt},
      {"slow job, past ten gaps", steady(601, 60), 601s},
      {"no events", {}, std::nullopt},
      {"one event, long ago", {3600}, std::nullopt},
      {"two events, long ago", {3600, 3601}, 3600s},
      // A burst at one instant has no rhythm of its own: the floor applies.
      {"burst at one instant", steady(121, 0), 121s},
      // One long pause among steady gaps does not set the rhythm...
      {"one long pause, then quiet", {130, 131, 132, 1000, 1001, 1002, 1003, 1004, 1005}, 130s},
      // ...and a job that wrote again after it is not stalled.
      {"resumed after a long pause", {1, 2, 3, 1000, 1001, 1002, 1003, 1004, 1005}, std::nullopt},
      // A clock running ahead of ours: its times count as now.
      {"every time in the future", steady(-600, 1), std::nullopt},
      {"newest in the future, older ones past", {-3600, 200, 201, 202}, std::nullopt},
      // Times out of seq order: a gap that runs backwards counts as none.
      {"times out of order", {200, 199, 201, 198}, 200s},
  };
  for (const Case& c : cases) {
    const auto got = quietBeyondRhythm(agoSeconds(c.ago), fixedNow);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (c.want) {
      EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(*got), *c.want) << c.name;
    }
  }
}

TEST(StallRule, TypicalIntervalIsTheMedianGap) {
  EXPECT_EQ(typicalInterval(agoSeconds({}), fixedNow), std::nullopt);
  EXPECT_EQ(typicalInterval(agoSeconds({5}), fixedNow), std::nullopt);
  EXPECT_EQ(typicalInterval(agoSeconds({5, 7}), fixedNow), 2s);
  EXPECT_EQ(typicalInterval(agoSeconds({0, 1, 2, 3, 500}), fixedNow), 1s);
  // Future times are taken as now: the gap between two of them is none.
  EXPECT_EQ(typicalInterval(agoSeconds({-20, -10}), fixedNow), 0s);
}

TEST(StallRule, FarOffStampsNeitherOverflowNorStall) {
  using Clock = std::chrono::system_clock;
  // Stamps saturated at the ends of the clock's range.
  EXPECT_EQ(quietBeyondRhythm({Clock::time_point::max(), Clock::time_point::max()}, fixedNow),
            std::nullopt);
  const auto ancient =
      quietBeyondRhythm({Clock::time_point::min(), Clock::time_point::min()}, fixedNow);
  ASSERT_TRUE(ancient.has_value());
  EXPECT_GT(*ancient, std::chrono::hours(24 * 365 * 100));
}

// A running job's stall by its events, its start and its log, all given as
// seconds before now.
TEST(StallRule, FewEventsAreJudgedByTheStartAndTheLog) {
  struct Case {
    const char* name;
    std::vector<double> events;
    // started_at, with created_at an hour earlier; unset: created_at 3600.
    std::optional<double> started;
    std::optional<double> log;
    std::optional<std::chrono::seconds> want;
  };
  const std::vector<Case> cases = {
      {"no events, no output", {}, 3600, std::nullopt, std::nullopt},
      {"no events, output once after the start", {}, 3600, 3590, 3590s},
      {"no events, a growing log", {}, 3600, 5, std::nullopt},
      {"no events, output keeps its pace", {}, 600, 300, std::nullopt},
      {"one event 30 s in, quiet for an hour", {3570}, 3600, std::nullopt, 3570s},
      {"one event, within ten times its gap", {200}, 230, std::nullopt, std::nullopt},
      {"one event, the log still growing", {3570}, 3600, 10, std::nullopt},
      {"one event, not started: created_at", {3570}, std::nullopt, std::nullopt, 3570s},
      {"one event before its start", {3700}, 3600, std::nullopt, std::nullopt},
      {"many events, steady and recent", steady(5, 1), 3600, std::nullopt, std::nullopt},
      {"many events, quiet", steady(600, 1), 3600, std::nullopt, 600s},
      {"many events quiet, the log growing", steady(600, 1), 3600, 5, std::nullopt},
      {"many events quiet, the log quiet too", steady(600, 1), 3600, 400, 400s},
      {"many events, an older log", steady(600, 1), 3600, 900, 600s},
  };
  const auto stamp = [](double ago) {
    const auto t = std::chrono::system_clock::to_time_t(
        fixedNow - std::chrono::seconds(static_cast<long long>(ago)));
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(buf);
  };
  for (const Case& c : cases) {
    JobSummary j = modeltest::job("a", "running");
    j.RecentEventTimes = agoSeconds(c.events);
    j.CreatedAt = stamp(c.started ? *c.started + 3600 : 3600);
    if (c.started) j.StartedAt = stamp(*c.started);
    if (c.log) j.LogWrittenAt = agoSeconds({*c.log}).front();
    const auto got = stalledFor(j, fixedNow);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (c.want) {
      EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(*got), *c.want) << c.name;
    }
  }
}

TEST(StallRule, OnlyRunningJobsStall) {
  struct Case {
    const char* status;
    bool stalled;
  };
  for (const Case& c : {Case{"running", true}, Case{"orphaned", false}, Case{"failed", false},
                        Case{"completed", false}, Case{"queued", false}}) {
    JobSummary j = modeltest::job("a", c.status);
    j.RecentEventTimes = agoSeconds(steady(600, 1));
    EXPECT_EQ(stalledFor(j, fixedNow).has_value(), c.stalled) << c.status;
  }
  std::vector<JobSummary> jobs = {modeltest::job("a", "running"), modeltest::job("b", "running"),
                                  modeltest::job("c", "running")};
  jobs[0].RecentEventTimes = agoSeconds(steady(600, 1));
  jobs[1].RecentEventTimes = agoSeconds(steady(5, 1));
  EXPECT_EQ(stalledCount(jobs, fixedNow), 1);
}

}  // namespace
}  // namespace orvik::monitor
