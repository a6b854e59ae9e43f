// A running job's pace, ETA and newest metric's age: in the metrics panel
// and the jobs list's health column only where they are known, so that
// every other frame stays as it was.

#include "monitor/view/health_facts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs_fixture.h"
#include "monitor/model/keys.h"
#include "monitor/view/jobs_panel.h"
#include "monitor/view/metrics_panel.h"
#include "monitor/view/plain_text.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using jobstest::job;
using jobstest::withJobs;
using plain::innerRows;
using plain::stripSGR;
using plain::trimRight;

// The pinned clock for the health tests; every age and ETA below is counted from it.
const auto healthNow = std::chrono::system_clock::time_point(1'700'000'000s);

JobSummary healthy(std::string id) {
  // Rate 2.5/s, done 250 s from now (eta 4m10s), newest metric 3 s old (0m03s), with 12 events.
  JobSummary j = job(std::move(id), "train");
  j.EventCount = 12;
  JobLive l;
  l.Rate = 2.5;
  l.DoneAt = healthNow + 250s;
  l.MetricAt = healthNow - 3s;
  j.Live = LiveRef(std::make_shared<const JobLive>(l));
  return j;
}

Model healthModel(std::vector<JobSummary> jobs) {
  Model m = withJobs(std::move(jobs));
  // Ages and ETAs are measured from the model's clock, so it is pinned to healthNow.
  m.now = [] { return healthNow; };
  return m;
}

TEST(HealthFacts, EachFactOnlyWhereKnown) {
  using Time = std::optional<std::chrono::system_clock::time_point>;
  struct Case {
    const char* name;
    std::optional<double> rate;
    Time doneAt;
    Time metricAt;
    const char* line;
    const char* brief;
  };
  // Each case sets the three facts and expects the panel line and the short form; an unknown fact
  // leaves its part out, and with nothing known both strings are empty.
  const std::vector<Case> table = {
      {"nothing known", std::nullopt, std::nullopt, std::nullopt, "", ""},
      {"all three", 2.5, healthNow + 250s, healthNow - 3s,
       "rate 2.5/s · eta 4m10s · metric 0m03s ago", "2.5/s eta 4m10s age 0m03s"},
      {"rate alone", 1200, std::nullopt, std::nullopt, "rate 1200/s", "1200/s"},
      // The estimate passed: the pace slowed since it was taken.
      {"eta passed", std::nullopt, healthNow - 5s, std::nullopt, "eta 0s", "eta 0s"},
      {"days old metric", std::nullopt, std::nullopt, healthNow - 72h, "metric 3d ago", "age 3d"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    JobLive live;
    live.Rate = c.rate;
    live.DoneAt = c.doneAt;
    live.MetricAt = c.metricAt;
    JobSummary j = job("a");
    j.Live = LiveRef(std::make_shared<const JobLive>(live));
    const HealthFacts f = healthFacts(j, healthNow);
    EXPECT_EQ(healthLine(f), c.line);
    EXPECT_EQ(healthShort(f), c.brief);
  }
  // A job without any live record reports no facts at all.
  EXPECT_FALSE(healthFacts(job("b"), healthNow).any()) << "no live record";
}

TEST(HealthFacts, MetricsPanelLineUnderTheEventCount) {
  const Model m = healthModel({healthy("a")});
  const std::vector<std::string> rows = innerRows(renderMetrics(m, rect{0, 0, 50, 8}));
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(trimRight(stripSGR(rows[1])), "events 12");
  // The health line sits directly under the events row.
  EXPECT_EQ(trimRight(stripSGR(rows[2])), "rate 2.5/s · eta 4m10s · metric 0m03s ago");

  // A job whose facts are unknown draws the panel it always drew.
  Model plainJob = healthModel({healthy("a")});
  plainJob.jobs[0].Live = LiveRef(std::make_shared<const JobLive>());
  Model noLive = healthModel({healthy("a")});
  noLive.jobs[0].Live = LiveRef();
  // An empty live record and no live record must draw byte for byte the same panel.
  EXPECT_EQ(renderMetrics(plainJob, rect{0, 0, 50, 8}), renderMetrics(noLive, rect{0, 0, 50, 8}));
}

TEST(HealthFacts, PinnedRowsCarryTheFactsInShort) {
  Model m = healthModel({job("sel"), healthy("p")});
  m.pinned["p"] = true;
  const std::vector<std::string> rows = innerRows(renderMetrics(m, rect{0, 0, 50, 8}));
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(trimRight(stripSGR(rows[2])), "") << "the pinned rows' gap";
  // The first job is selected and has no facts; the pinned job's row shows the short form after
  // its name, past the blank gap row.
  EXPECT_EQ(trimRight(stripSGR(rows[3])), "P train 2.5/s eta 4m10s age 0m03s");
}

TEST(HealthFacts, HealthColumnOnTheFactsRowWhileOn) {
  Model m = healthModel({healthy("a"), job("b")});
  const std::vector<std::string> off = jobBlock(m, 0, 48);
  // The "h" key turns the health column on; it only adds to the third row of a block.
  m = handleKey(std::move(m), tui::KeyMsg{"h"}).first;
  ASSERT_TRUE(m.showHealth);
  const std::vector<std::string> on = jobBlock(m, 0, 48);
  EXPECT_EQ(on[0], off[0]);
  EXPECT_EQ(on[1], off[1]);
  // The facts follow "evt 12" in the short form, padded to the 48-column width.
  EXPECT_EQ(stripSGR(on[2]), "  evt 12 · 2.5/s eta 4m10s age 0m03s            ");
  EXPECT_EQ(jobBlock(m, 1, 48), jobBlock(healthModel({healthy("a"), job("b")}), 1, 48))
      << "a job without facts keeps its row";
  // At 24 columns the row is cut mid-word rather than wrapped.
  EXPECT_EQ(stripSGR(jobBlock(m, 0, 24)[2]), "  evt 12 · 2.5/s eta 4m1") << "cut to the width";
  m = handleKey(std::move(m), tui::KeyMsg{"h"}).first;
  // Pressing "h" again brings back exactly the rows drawn before.
  EXPECT_EQ(jobBlock(m, 0, 48), off);
}

}  // namespace
}  // namespace orvik::monitor
