// What keeps the keys' target on screen: the chart grid scrolled to the
// focused chart and marked while the keys act on the charts, the charts
// narrowed by the job filter, and the help continued in columns.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_fixture.h"
#include "monitor/model/job_filter.h"
#include "monitor/model/key_table.h"
#include "monitor/model/layout.h"
#include "monitor/view/charts.h"
#include "monitor/view/plain_text.h"
#include "monitor/view/status_bar.h"

namespace orvik::monitor {
namespace {

using charttest::addSeries;
using charttest::modelOf;
using charttest::renderOne;
using charttest::select;
using plain::plainLines;
using plain::trimRight;
using ::testing::HasSubstr;
using ::testing::Not;

// Five metrics in the narrow layout at 100x48: two chart cells.
Model fiveCharts() {
  Model m = modelOf({"a"});
  for (const char* metric : {"m0", "m1", "m2", "m3", "m4"}) {
    addSeries(m, "a", metric, {{0, 1}, {1, 2}});
  }
  m.width = 100;
  m.height = 48;
  m.ready = true;
  return m;
}

TEST(ChartGrid, ShowsAndMarksTheFocusedChart) {
  Model m = fiveCharts();
  const std::string top = renderCharts(m, computeLayout(m));
  EXPECT_THAT(plain::stripSGR(top), HasSubstr("+3 more metrics"));
  EXPECT_THAT(plain::stripSGR(top), Not(HasSubstr("▶")))
      << "no mark while the keys act on the jobs";

  m.focus = focus::focusCharts;
  m.chartFocus = 3;
  const layout l = computeLayout(m);
  ASSERT_EQ(l.charts.size(), 2u);
  EXPECT_EQ(l.charts[0].metric, 2);
  EXPECT_EQ(l.charts[1].metric, 3);
  const std::vector<std::string> lines = plainLines(renderCharts(m, l));
  EXPECT_EQ(lines[static_cast<std::size_t>(l.charts[1].y - l.chartsArea.y)].rfind("╭─ ▶ m3", 0),
            0u);
  EXPECT_EQ(lines[0].rfind("╭─ m2", 0), 0u);
  EXPECT_THAT(plain::stripSGR(renderCharts(m, l)), HasSubstr("↑ 2 more · ↓ 1 more metrics"));
}

TEST(ChartGrid, FilterDrawsShownAndPinnedJobsOnly) {
  Model m = modelOf({"noisy-1", "calm", "noisy-2", "pinned"});
  for (const char* id : {"noisy-1", "calm", "noisy-2", "pinned"}) {
    addSeries(m, id, "loss", {{0, 1}, {1, 2}});
  }
  m.pinned = {{"pinned", true}};
  select(m, "noisy-1");
  m.filter.query = "noisy";
  m.filter.shown = {0, 2};
  const chartJobs jobs = chartDrawJobs(m, "loss", {});
  EXPECT_EQ(charttest::ids(jobs.draw), (std::vector<std::string>{"noisy-1", "noisy-2", "pinned"}));
  EXPECT_EQ(jobs.hidden, 0);
  const std::string title = plainLines(renderOne(m, charttest::cell(0, 0, 80, 8)))[0];
  EXPECT_THAT(title, HasSubstr("●noisy-1 ●noisy-2 ○pinned")) << title;

  // Nothing matches and nothing is pinned: no job to draw.
  m.pinned.clear();
  m.filter.query = "nomatch";
  m.filter.shown.clear();
  EXPECT_TRUE(chartDrawJobs(m, "loss", {}).draw.empty());
  EXPECT_THAT(plainLines(renderOne(m, charttest::cell(0, 0, 40, 8)))[1], HasSubstr("no data for"));
}

TEST(HelpOverlay, LinesThatDoNotFitGoOnInColumnsToTheRight) {
  const Model m = New(Config{}, nullptr);
  // At 140x40 the lower pane is 13 rows: 11 lines a column.
  const std::vector<std::string> lines = plainLines(renderHelp(m, rect{0, 0, 140, 13}));
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[1].rfind("│orvik monitor", 0), 0u);
  EXPECT_EQ(lines[3].rfind("│up/down or j/k   move in list/table", 0), 0u)
      << "the first column starts where the one column does";
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  for (const KeyBinding& b : keyBindings()) {
    if (!b.label.empty()) {
      EXPECT_THAT(all, HasSubstr(std::string(b.label) + " ")) << b.label;
    }
  }
  // A column that does not fit whole is left out rather than cut.
  const std::vector<std::string> narrow = plainLines(renderHelp(m, rect{0, 0, 60, 13}));
  for (const std::string& l : narrow) EXPECT_THAT(l, Not(HasSubstr("mouse wheel ")));
}

}  // namespace
}  // namespace orvik::monitor
