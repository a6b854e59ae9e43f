/*
 * Checks how a chart's title line is built from a metric name and a list of drawn jobs: the bold
 * name, a bracketed legend in jobs-panel order led by any hidden count, and a readout of the
 * selected job's last stored point inside the x window, cut to a display width. Legend and readout
 * take each job's slot colour, and escape bytes in names show as visible symbols. The helpers the
 * title rests on, legendOrder, jobOrder and lastVisiblePoint, are checked on their own. drawJob
 * values point at JobSummary objects, so the dj helper supplies jobs that outlive each call.
 */
#include "monitor/view/chart_title.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "chart_fixture.h"
#include "monitor/model/palette.h"
#include "monitor/view/plain_text.h"
#include "tui/style.h"
#include "tui/width.h"

namespace orvik::monitor {
namespace {

using charttest::addSeries;
using charttest::ids;
using charttest::modelOf;
using charttest::select;
using plain::stripSGR;
using ::testing::HasSubstr;

// The model's job, or one outside it kept for the rest of the tests: a
// drawn job only points at its job.
drawJob dj(const Model& m, const std::string& id, int slot = 0) {
  // A deque never moves its elements on push_back, so pointers handed out for earlier outside jobs
  // stay valid for later tests, which a vector would not promise.
  static std::deque<JobSummary> outside;
  const auto it = m.jobByID.find(id);
  if (it != m.jobByID.end()) {
    // The drawJob points into m.jobs, so the model must outlive it and its job list must not be
    // resized meanwhile.
    return drawJob{&m.jobs[static_cast<std::size_t>(it->second)], slot, false};
  }
  outside.push_back(charttest::job(id, id));
  return drawJob{&outside.back(), slot, false};
}

// Five jobs with a loss series each; the fixture of most title cases.
Model fiveJobs() {
  Model m = modelOf({"a", "b", "c", "d", "e"});
  for (const char* id : {"a", "b", "d", "e"}) addSeries(m, id, "loss", {{0, 1}, {10, 2}});
  // c reads 0.5 in a window ending at 10 and 0.25 once x 20 is inside.
  addSeries(m, "c", "loss", {{0, 0.9}, {5, 0.5}, {20, 0.25}});
  return m;
}

TEST(ChartTitle, TitleLegendAndReadout) {
  struct Case {
    const char* name;
    std::vector<std::string> draw;  // drawing order
    int hidden;
    const char* selected;  // "" for none
    double minX, maxX;
    int width;
    std::string want;
  };
  // With one job drawn there is neither legend nor hidden count; the hidden count only appears
  // inside a legend, and a width cut drops the rest of the line without an ellipsis.
  const std::vector<Case> cases = {
      {"one job: readout but neither legend nor hidden count",
       {"c"},
       3,
       "c",
       0,
       10,
       0,
       "loss  c: 0.5"},
      {"one job, not selected: the bare name", {"a"}, 0, "c", 0, 10, 0, "loss"},
      {"no jobs", {}, 0, "", 0, 0, 0, "loss"},
      {"hidden count first, legend in jobs-panel order",
       {"c", "a", "b"},
       2,
       "c",
       0,
       10,
       0,
       "loss  [+2 hidden ●a ●b ●c]  c: 0.5"},
      {"no hidden count when none is left out", {"b", "a"}, 0, "", 0, 10, 0, "loss  [●a ●b]"},
      {"selected drawn but panned away: listed, no readout",
       {"c", "a"},
       0,
       "c",
       30,
       40,
       0,
       "loss  [●a ●c]"},
      {"selected job not drawn: no readout though it has points",
       {"a", "b"},
       0,
       "c",
       0,
       30,
       0,
       "loss  [●a ●b]"},
      {"readout is the last point inside the window", {"c"}, 0, "c", 0, 30, 0, "loss  c: 0.25"},
      {"cut to the width, no ellipsis", {"a", "b"}, 0, "", 0, 10, 8, "loss  [●"},
      {"width 0 leaves the line whole", {"a", "b"}, 0, "", 0, 10, 0, "loss  [●a ●b]"},
  };
  for (const Case& c : cases) {
    Model m = fiveJobs();
    if (*c.selected != '\0') select(m, c.selected);
    std::vector<drawJob> draw;
    for (const std::string& id : c.draw) draw.push_back(dj(m, id));
    const std::string got = chartTitle(m, "loss", draw, c.hidden, c.minX, c.maxX, c.width);
    EXPECT_EQ(stripSGR(got), c.want) << c.name;
    // Width counts display cells, so the styling escapes in got do not count toward the limit.
    if (c.width > 0) {
      EXPECT_LE(tui::Width(got), c.width) << c.name;
    }
  }
}

TEST(ChartTitle, ReadoutUsesCompactFormat) {
  struct Case {
    double y;
    const char* want;
  };
  // A fractional 1234.5 compacts to 1.2k, while the whole number 1234 prints in full.
  for (const Case& c : {Case{1234.5, "loss  a: 1.2k"}, Case{1234, "loss  a: 1234"}}) {
    Model m = modelOf({"a"});
    addSeries(m, "a", "loss", {{1, c.y}});
    select(m, "a");
    EXPECT_EQ(stripSGR(chartTitle(m, "loss", {dj(m, "a")}, 0, 0, 2, 0)), c.want);
  }
}

TEST(ChartTitle, BlankNameShowsTheJobID) {
  Model m = modelOf({"a", "job-x"});
  // A name of only spaces counts as blank, and the job's ID stands in for it in legend and
  // readout.
  m.jobs[1].Name = "   ";
  addSeries(m, "job-x", "loss", {{1, 3}});
  select(m, "job-x");
  EXPECT_EQ(stripSGR(chartTitle(m, "loss", {dj(m, "a"), dj(m, "job-x")}, 0, 0, 2, 0)),
            "loss  [●a ●job-x]  job-x: 3");
}

TEST(ChartTitle, UntrustedNamesCannotInjectEscapes) {
  Model m = modelOf({"a", "b"});
  m.jobs[0].Name = "evil\x1b[2Jname";
  addSeries(m, "a", "loss", {{1, 3}});
  select(m, "a");
  // An OSC sequence ended by BEL in the metric name and a screen-clearing CSI in the job name: the
  // output keeps neither raw, and ESC shows as the visible ␛ symbol.
  const std::string got = chartTitle(m, "lo\x1b]0;x\ass", {dj(m, "a"), dj(m, "b")}, 0, 0, 2, 0);
  EXPECT_EQ(got.find("\x1b]"), std::string::npos);
  EXPECT_EQ(got.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(got.find('\a'), std::string::npos);
  EXPECT_THAT(stripSGR(got), HasSubstr("●evil␛[2Jname"));
}

TEST(ChartTitle, LegendAndReadoutTakeTheLineColour) {
  for (const bool dark : {false, true}) {
    Model m = modelOf({"a", "b"});
    m.dark = dark;
    addSeries(m, "b", "loss", {{1, 3}});
    select(m, "b");
    // Slots 4 and 6 are passed explicitly, so the colours come from the slots and not from the
    // jobs' positions.
    const std::string got = chartTitle(m, "loss", {dj(m, "a", 4), dj(m, "b", 6)}, 0, 0, 2, 0);
    EXPECT_THAT(got, HasSubstr(tui::Style().Bold().Render("loss")));
    EXPECT_THAT(got, HasSubstr(tui::Style().Foreground(slotColor(4, dark)).Render("●a")));
    EXPECT_THAT(got, HasSubstr(tui::Style().Foreground(slotColor(6, dark)).Render("●b")));
    EXPECT_THAT(got, HasSubstr(tui::Style().Foreground(slotColor(6, dark)).Render("b: 3")));
  }
}

TEST(LegendOrder, FollowsTheJobsPanelAndIsStable) {
  Model m = modelOf({"a", "b", "c"});
  // x and y are no longer listed: they sort last, in their drawing order.
  const std::vector<drawJob> draw = {dj(m, "y"), dj(m, "c"), dj(m, "x"), dj(m, "a"), dj(m, "b")};
  EXPECT_EQ(ids(legendOrder(m, draw)), (std::vector<std::string>{"a", "b", "c", "y", "x"}));
  EXPECT_EQ(ids(draw), (std::vector<std::string>{"y", "c", "x", "a", "b"}));  // not reordered
  EXPECT_TRUE(legendOrder(m, {}).empty());
}

TEST(JobOrder, IndexInTheJobListOrItsSize) {
  const Model m = modelOf({"a", "b", "c"});
  EXPECT_EQ(jobOrder(m, m.jobs[0]), 0);
  EXPECT_EQ(jobOrder(m, m.jobs[2]), 2);
  // A job not in the list ranks at jobs.size(), here 3, after every listed job.
  EXPECT_EQ(jobOrder(m, charttest::job("gone")), 3);
}

TEST(LastVisiblePoint, LastStoredPointInsideTheWindow) {
  Model m = modelOf({"a"});
  // Stored order, not X order, decides which point is last.
  addSeries(m, "a", "loss", {{0, 1}, {5, 2}, {10, 3}, {4, 4}});
  struct Case {
    double minX, maxX;
    std::optional<double> wantY;
  };
  // Both window bounds are inclusive (5 .. 5 finds the point at 5), and 0 .. 10 yields the point
  // at x 4 because it was stored after the one at 10.
  for (const Case& c : {Case{0, 10, 4}, Case{5, 10, 3}, Case{5, 5, 2}, Case{11, 20, std::nullopt},
                        Case{0, 3.9, 1}}) {
    const auto p = lastVisiblePoint(m, "a", "loss", c.minX, c.maxX);
    ASSERT_EQ(p.has_value(), c.wantY.has_value()) << c.minX << ".." << c.maxX;
    if (p) {
      EXPECT_EQ(p->Y, *c.wantY) << c.minX << ".." << c.maxX;
    }
  }
  // An unknown metric or an unknown job gives no point.
  EXPECT_FALSE(lastVisiblePoint(m, "a", "other", 0, 10));
  EXPECT_FALSE(lastVisiblePoint(m, "zz", "loss", 0, 10));
}

}  // namespace
}  // namespace orvik::monitor
