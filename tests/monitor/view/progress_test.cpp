// A job's progress and latest values: its series where they were fetched,
// its live record where that was written later, so a job nobody looks at
// stays current in the list, the metrics panel and the attention figure.

#include "monitor/view/progress.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs_fixture.h"
#include "monitor/model/latest_value.h"
#include "monitor/view/header.h"
#include "monitor/view/jobs_panel.h"
#include "monitor/view/metrics_panel.h"
#include "monitor/view/plain_text.h"

namespace orvik::monitor {
namespace {

using jobstest::job;
using jobstest::withJobs;
using plain::innerRows;
using plain::stripSGR;

// A series of one point at seq.
void addPoint(Model& m, const std::string& id, const std::string& metric, std::int64_t seq,
              double y) {
  m.points[SeriesKey{id, metric}].push_back(MakePoint(id + std::to_string(seq), seq, 0, y));
}

LiveRef live(JobLive l) {
  return LiveRef(std::make_shared<const JobLive>(std::move(l)));
}

JobSummary withLive(JobSummary j, std::optional<LiveValue> percent,
                    std::vector<std::pair<std::string, LiveValue>> metrics = {}) {
  JobLive l;
  l.Percent = percent;
  l.Metrics = std::move(metrics);
  j.Live = live(std::move(l));
  return j;
}

TEST(JobProgress, TheNewerOfSeriesAndLiveRecord) {
  struct Case {
    const char* name;
    std::optional<std::pair<std::int64_t, double>> series;  // seq, percent
    std::optional<LiveValue> live;
    double want;
  };
  const std::vector<Case> table = {
      {"neither", std::nullopt, std::nullopt, -1},
      {"series alone", std::pair<std::int64_t, double>{5, 50}, std::nullopt, 50},
      {"live alone", std::nullopt, LiveValue{90, 9}, 90},
      {"live newer", std::pair<std::int64_t, double>{3, 30}, LiveValue{90, 9}, 90},
      {"series newer", std::pair<std::int64_t, double>{12, 95}, LiveValue{90, 9}, 95},
      {"same event", std::pair<std::int64_t, double>{9, 90}, LiveValue{90, 9}, 90},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    Model m = withJobs({withLive(job("a"), c.live)});
    if (c.series) addPoint(m, "a", progressMetric, c.series->first, c.series->second);
    EXPECT_EQ(jobProgressPercent(m, "a"), c.want);
  }
}

TEST(JobProgress, AJobNotSelectedShowsItsLiveProgress) {
  // "beta" was selected once (its series stops at 50 %), then left; its
  // progress reached 90 since.
  Model m = withJobs({job("alpha"), withLive(job("beta"), LiveValue{90, 40})}, 0);
  addPoint(m, "beta", progressMetric, 20, 50);
  EXPECT_EQ(stripSGR(jobBlock(m, 1, 30)[1]), "  █████████████████████░░ 90% ");
}

TEST(JobProgress, AttentionCountsEveryRunningJobBelowDone) {
  // One failed, two running at 10 % and 50 % never selected, one at 100 %.
  Model m = withJobs({job("f", "", "failed"), withLive(job("a"), LiveValue{10, 3}),
                      withLive(job("b"), LiveValue{50, 7}), withLive(job("c"), LiveValue{100, 2}),
                      job("d")});
  EXPECT_EQ(attentionCount(m), 3);
}

TEST(LatestValues, MetricsPanelShowsTheNewerValue) {
  Model m = withJobs({withLive(job("a", "run"), std::nullopt,
                               {{"acc", LiveValue{0.5, 2}}, {"loss", LiveValue{0.25, 9}}})});
  addPoint(m, "a", "acc", 4, 0.75);
  addPoint(m, "a", "loss", 5, 0.5);
  m.metrics = {"acc", "loss"};
  const auto latestValue = [&](const JobSummary& j, const char* metric) {
    return newestValue(m, SeriesKey{j.JobID, metric}, j.Live.get());
  };
  EXPECT_EQ(latestValue(m.jobs[0], "acc"), 0.75) << "the series is newer";
  EXPECT_EQ(latestValue(m.jobs[0], "loss"), 0.25) << "the live record is newer";
  EXPECT_EQ(latestValue(m.jobs[0], "lr"), std::nullopt);
  const std::vector<std::string> rows = innerRows(renderMetrics(m, rect{0, 0, 40, 8}));
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(stripSGR(rows[2]).substr(0, 26), "acc                  0.75 ");
  EXPECT_EQ(stripSGR(rows[3]).substr(0, 26), "loss                 0.25 ");
}

}  // namespace
}  // namespace orvik::monitor
