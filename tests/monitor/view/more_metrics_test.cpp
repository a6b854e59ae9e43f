/*
 * Tests the notice under the chart grid that counts metrics scrolled above or below the drawn
 * cells and metrics hidden by choice. It also checks what the plots box says when every metric is
 * hidden, and that hiding the lower pane keeps the frame's height and status bar. Each notice case
 * builds a model and a hand-made layout, then compares the returned notice text.
 */
#include "monitor/view/more_metrics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_fixture.h"
#include "monitor/model/preferences.h"
#include "monitor/view/charts.h"

namespace orvik::monitor {
namespace {

struct NoticeCase {
  std::string name;
  int metrics;
  int hidden;
  // hidden is the number of names put in the hidden list, apart from the metrics count.
  std::vector<int> shown;  // the metric of each cell, one cell of 5 rows after another
  int areaH;
  std::string want;
};

class MoreMetricsNotice : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(MoreMetricsNotice, CountsWhatIsOffScreenAndHidden) {
  const NoticeCase& c = GetParam();
  Model m = New(Config{}, nullptr);
  for (int i = 0; i < c.metrics; ++i) m.metrics.push_back("m" + std::to_string(i));
  for (int i = 0; i < c.hidden; ++i) m.choices.metrics.hiddenNow.push_back("h" + std::to_string(i));
  layout l;
  // The area starts at row 3, like the cells, so its height decides whether a row is left under
  // the cells for the notice.
  l.chartsArea = {0, 3, 40, c.areaH};
  for (std::size_t i = 0; i < c.shown.size(); ++i) {
    chartRect cr;
    cr.x = 0;
    cr.y = 3 + 5 * static_cast<int>(i);
    cr.w = 40;
    cr.h = 5;
    cr.metric = c.shown[i];
    l.charts.push_back(cr);
  }
  EXPECT_EQ(moreMetricsNotice(m, l), c.want);
}

// Two 5-row cells fill 10 rows, so an area of 11 leaves one row for the notice and an area of 10
// leaves none. In Scrolled, 4 metrics with only metric 1 drawn put metric 0 above and metrics 2
// and 3 below.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoreMetricsNotice,
    ::testing::Values(NoticeCase{"AllShown", 2, 0, {0, 1}, 11, ""},
                      NoticeCase{"Below", 4, 0, {0, 1}, 11, "+2 more metrics"},
                      NoticeCase{"OneBelow", 3, 0, {0, 1}, 11, "+1 more metric"},
                      NoticeCase{"OneAboveNoneBelow", 2, 0, {1}, 6, "↑ 1 more metric"},
                      NoticeCase{"BelowAndHidden", 4, 1, {0, 1}, 11, "+2 more metrics, 1 hidden"},
                      NoticeCase{"Scrolled", 4, 2, {1}, 6, "↑ 1 more · ↓ 2 more metrics, 2 hidden"},
                      NoticeCase{"OneHidden", 2, 1, {0, 1}, 11, "1 hidden metric"},
                      NoticeCase{"TwoHidden", 2, 2, {0, 1}, 11, "2 hidden metrics"},
                      NoticeCase{"HiddenWithoutARowToSaySo", 2, 1, {0, 1}, 10, ""},
                      NoticeCase{"NoCells", 2, 1, {}, 10, ""}),
    [](const auto& info) { return info.param.name; });

// With every metric hidden the plots box says so rather than that no
// metric has arrived.
TEST(MoreMetricsNotice, EveryMetricHidden) {
  // A fresh model has no metrics, so the box first shows the waiting message.
  Model m = New(Config{}, nullptr);
  layout l;
  l.chartsArea = {0, 0, 40, 7};
  EXPECT_NE(plain::stripSGR(renderCharts(m, l)).find("no metric events yet"), std::string::npos);
  m.choices.metrics.hiddenNow = {"loss", "lr"};
  EXPECT_NE(plain::stripSGR(renderCharts(m, l)).find("2 hidden metrics · u shows"),
            std::string::npos);
}

// Without the lower pane the frame keeps its height: the body reaches down
// to the status bar's rule.
TEST(HiddenLowerPane, TheFrameKeepsItsHeightAndStatusBar) {
  Model m = frametest::sized(120, 40);
  m.jobs.push_back(JobSummary{});
  m.jobs.back().JobID = "j1";
  // jobByID maps the job's ID to its index in jobs.
  m.jobByID["j1"] = 0;
  const std::vector<std::string> before = frametest::frame(m);
  toggleLowerPane(m);
  const std::vector<std::string> after = frametest::frame(m);
  ASSERT_EQ(after.size(), 40u);
  EXPECT_EQ(after.back(), before.back());
  // Rows 38 and 39 are the last two of the 40 rows.
  EXPECT_EQ(after[38], before[38]);
  bool events = false;
  // No row of the frame may still draw the lower pane's title.
  for (const std::string& line : after) events = events || line.find("Events") != std::string::npos;
  EXPECT_FALSE(events);
}

}  // namespace
}  // namespace orvik::monitor
