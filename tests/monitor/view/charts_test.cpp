/*
 * Tests the chart panel. The first group covers which jobs a chart draws, in what order and with
 * which palette slot. The second covers the points and vertical range it plots and the
 * nearest-point lookup. The rest covers how renderCharts lays chart cells out in the chart area
 * and how one chart fills its cell. Each test builds a Model with the chart fixture, renders with
 * renderCharts or renderOne, and compares the plain lines, or looks for a styled substring to
 * check colour and faint text.
 */
#include "monitor/view/charts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "chart_fixture.h"
#include "monitor/model/palette.h"
#include "monitor/view/colors.h"
#include "monitor/view/panel.h"
#include "monitor/view/plain_text.h"
#include "tui/style.h"
#include "tui/width.h"

namespace orvik::monitor {
namespace {

using charttest::addSeries;
using charttest::cell;
using charttest::columnOf;
using charttest::ids;
using charttest::modelOf;
using charttest::renderOne;
using charttest::select;
using charttest::xy;
using plain::innerRows;
using plain::plainLines;
using plain::stripSGR;
using plain::trimRight;
using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// ---------------------------------------------------------------------------
// Which jobs a chart draws

// The Linux console's font has neither braille nor rounded corners.
TEST(ChartPanel, TheLinuxConsoleGetsHalfBlocksSquareCornersAndAsciiMarks) {
  Model m = modelOf({"a"});
  addSeries(m, "a", "loss", {{0, 1}, {1, 3}, {2, 2}, {3, 5}});
  select(m, "a");
  m.crosshair["loss"] = 1;
  // The console font switch swaps braille for half blocks, rounded corners for square ones, and
  // the dot and cross marks for "*" and "x"; the crosshair at x 1 makes those marks appear.
  m.consoleFont = true;
  const std::vector<std::string> lines = plainLines(renderOne(m, charttest::cell(0, 0, 40, 10)));
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  EXPECT_EQ(lines.front().rfind("┌─ ", 0), 0u) << all;
  EXPECT_EQ(lines.back().rfind("└", 0), 0u) << all;
  // "┘" is three bytes in UTF-8, so the last three bytes of the row must be exactly that corner.
  EXPECT_EQ(lines.back().substr(lines.back().size() - 3), "┘") << all;
  for (const char* gone : {"╭", "╮", "╰", "╯", "●", "✕"}) EXPECT_THAT(all, Not(HasSubstr(gone)));
  for (const std::string& l : lines) {
    // Braille glyphs are three UTF-8 bytes, so every three-byte window of the line is checked,
    // including windows that straddle two characters.
    for (std::size_t i = 0; i + 3 <= l.size(); ++i)
      EXPECT_FALSE(charttest::isBraille(l.substr(i, 3)));
  }
  EXPECT_THAT(all, AnyOf(HasSubstr("▀"), HasSubstr("▄"), HasSubstr("█")));
  EXPECT_THAT(all, HasSubstr("*"));
  EXPECT_THAT(all, HasSubstr("x"));
}

TEST(ChartDrawJobs, ChoosesOrdersAndCountsHidden) {
  struct Case {
    const char* name;
    int jobs;                 // job-0 .. job-(n-1), all with data unless listed below
    std::vector<int> noData;  // jobs without a series for the metric
    // Indices of jobs marked pinned in the model.
    std::vector<int> pinned;
    int selected;                   // -1 for none
    std::vector<std::string> want;  // drawing order
    // How many jobs with data were left out of the draw list.
    int hidden;
  };
  // The cases expect at most eight drawn jobs: unpinned jobs first in model order, with an
  // unpinned selected job moved to the front, then pinned ones. Pinned jobs are the first to be
  // left out, so with jobs 2 and 6 pinned the seven unpinned jobs are followed by job-2 and job-6
  // is hidden.
  const std::vector<Case> cases = {
      {"nine jobs, none pinned, nothing selected: the first eight",
       9,
       {},
       {},
       -1,
       {"job-0", "job-1", "job-2", "job-3", "job-4", "job-5", "job-6", "job-7"},
       1},
      {"nine jobs: the selected last job moves to the front and stays in",
       9,
       {},
       {},
       8,
       {"job-8", "job-0", "job-1", "job-2", "job-3", "job-4", "job-5", "job-6"},
       1},
      {"two of nine pinned: seven unpinned, then the first pinned",
       9,
       {},
       {2, 6},
       -1,
       {"job-0", "job-1", "job-3", "job-4", "job-5", "job-7", "job-8", "job-2"},
       1},
      {"a pinned selected job stays among the pinned, not first",
       4,
       {},
       {1, 3},
       3,
       {"job-0", "job-2", "job-1", "job-3"},
       0},
      {"jobs without data are skipped, the selected one too",
       4,
       {1, 2},
       {},
       1,
       {"job-0", "job-3"},
       0},
      {"no job with data", 2, {0, 1}, {}, 0, {}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (int i = 0; i < c.jobs; ++i) names.push_back(fmt::format("job-{}", i));
    Model m = modelOf(names);
    for (int i = 0; i < c.jobs; ++i) {
      // Jobs listed in noData still get a series, but under another metric, so the model has
      // points for them that are not for "loss".
      if (std::find(c.noData.begin(), c.noData.end(), i) == c.noData.end()) {
        addSeries(m, names[static_cast<std::size_t>(i)], "loss", {{0, 1}});
      } else {
        addSeries(m, names[static_cast<std::size_t>(i)], "other", {{0, 1}});
      }
    }
    for (int p : c.pinned) m.pinned[names[static_cast<std::size_t>(p)]] = true;
    m.selected = c.selected;
    // An empty slot map gives every drawn job slot 0, as SlotsComeFromTheFrameMap shows.
    const chartJobs got = chartDrawJobs(m, "loss", {});
    EXPECT_EQ(ids(got.draw), c.want) << c.name;
    EXPECT_EQ(got.hidden, c.hidden) << c.name;
    // Each draw entry's pinned flag must mirror the model's pinned set.
    for (const drawJob& d : got.draw) {
      EXPECT_EQ(d.pinned, m.pinned.contains(d.job->JobID)) << c.name << " " << d.job->JobID;
    }
  }
}

TEST(ChartDrawJobs, LeftOutJobsAreCountedInTheLegend) {
  std::vector<std::string> names;
  for (int i = 0; i < 9; ++i) names.push_back(fmt::format("job-{}", i));
  Model m = modelOf(names);
  for (const std::string& id : names) addSeries(m, id, "m", {{0, 1}, {1, 2}});
  m.pinned["job-0"] = true;  // pinned jobs are left out first
  // At 120 columns the whole legend fits on the title row: job-0 is the only pinned job and so the
  // one left out, leaving "+1 hidden" and job-1 to job-8.
  const std::string title = plainLines(renderOne(m, cell(0, 0, 120, 8)))[0];
  EXPECT_THAT(title, HasSubstr("╭─ m  [+1 hidden ●job-1 ●job-2 ●job-3 ●job-4 ●job-5 ●job-6 "
                               "●job-7 ●job-8] ─"));
}

TEST(ChartDrawJobs, SlotsComeFromTheFrameMap) {
  Model m = modelOf({"a", "b"});
  addSeries(m, "a", "loss", {{0, 1}});
  addSeries(m, "b", "loss", {{0, 1}});
  const chartJobs got = chartDrawJobs(m, "loss", {{"a", 5}});
  ASSERT_EQ(got.draw.size(), 2u);
  EXPECT_EQ(got.draw[0].slot, 5);
  EXPECT_EQ(got.draw[1].slot, 0);  // missing from the map
}

TEST(ChartDrawJobs, EmptySeriesCountsAsNoData) {
  Model m = modelOf({"a", "b"});
  addSeries(m, "a", "loss", {{0, 1}});
  // operator[] creates the key with an empty series, so job b is listed for the metric but has
  // nothing to plot.
  m.points[SeriesKey{"b", "loss"}];  // present but empty
  EXPECT_EQ(ids(chartDrawJobs(m, "loss", {}).draw), (std::vector<std::string>{"a"}));
}

// ---------------------------------------------------------------------------
// Points and ranges

TEST(FilteredPoints, InclusiveBoundsInStoredOrder) {
  Model m = modelOf({"a"});
  // With bounds 3 and 10 both inclusive, x 5, 10 and 3 pass and give y 1, 3, 4 in stored order,
  // not sorted by x; x 0 and 11 fall out.
  addSeries(m, "a", "loss", {{5, 1}, {0, 2}, {10, 3}, {3, 4}, {11, 5}});
  std::vector<double> ys;
  for (const Point& p : filteredPoints(m, "a", "loss", 3, 10)) ys.push_back(p.Y);
  EXPECT_THAT(ys, ElementsAre(1, 3, 4));
  EXPECT_TRUE(filteredPoints(m, "a", "nope", 0, 10).empty());
  EXPECT_TRUE(filteredPoints(m, "a", "loss", 20, 30).empty());
}

TEST(ChartDomain, VerticalRange) {
  struct Case {
    const char* name;
    std::vector<xy> a, b;
    double wantMin, wantMax;
  };
  // The cases expect a flat series at v to be padded by the larger of 10% of |v| and 1 (50 gives
  // 45 to 55, -0.5 gives -1.5 to 0.5). A span under 1e-9 gets its midpoint plus and minus one, and
  // no visible point gives 0 to 1.
  const std::vector<Case> cases = {
      {"all 50: ten percent each way", {{1, 50}, {2, 50}}, {{3, 50}}, 45, 55},
      {"all 0: at least one each way", {{1, 0}}, {}, -1, 1},
      {"all -0.5: at least one each way", {{1, -0.5}}, {}, -1.5, 0.5},
      {"all -200", {{1, -200}}, {}, -220, -180},
      {"a sub-1e-9 span: the midpoint plus and minus one",
       {{1, 1}},
       {{2, 1 + 1e-12}},
       1 + 0.5e-12 - 1,
       1 + 0.5e-12 + 1},
      {"otherwise exactly the data, no margin", {{1, 2}, {2, 7}}, {{1, -3}}, -3, 7},
      {"no visible point", {{50, 2}}, {}, 0, 1},
      {"points outside the x window do not count", {{1, 2}, {50, 900}}, {{2, 4}}, 2, 4},
  };
  for (const Case& c : cases) {
    Model m = modelOf({"a", "b"});
    if (!c.a.empty()) addSeries(m, "a", "loss", c.a);
    if (!c.b.empty()) addSeries(m, "b", "loss", c.b);
    // Both jobs are drawn unpinned, in slots 0 and 1, whether or not a case gave them data.
    const std::vector<drawJob> draw = {{&m.jobs[0], 0, false}, {&m.jobs[1], 1, false}};
    // The x window is 0 to 10, so the point at x 50 in two cases lies outside it.
    const chartDomainResult got = chartDomain(m, draw, "loss", 0, 10);
    EXPECT_DOUBLE_EQ(got.minY, c.wantMin) << c.name;
    EXPECT_DOUBLE_EQ(got.maxY, c.wantMax) << c.name;
    // Every drawn job gets an entry, also one without visible points.
    ASSERT_EQ(got.series.size(), 2u) << c.name;
    EXPECT_EQ(got.series[1].dj.slot, 1) << c.name;
  }
}

TEST(NearestPoint, ClosestXWithTiesToTheEarlierPoint) {
  const std::vector<Point> pts = {MakePoint("p0", 0, 0, 10), MakePoint("p1", 1, 2, 20),
                                  MakePoint("p2", 2, 2, 30), MakePoint("p3", 3, 7, 40)};
  struct Case {
    double target;
    double wantY;
  };
  // Target 1 is as far from x 0 as from x 2, so the earlier point (y 10) wins. 4.5 is 2.5 from
  // both x 2 and x 7, so the first point at x 2 (y 20) wins. Targets beyond either end take the
  // end point.
  for (const Case& c :
       {Case{1, 10}, Case{1.01, 20}, Case{2, 20}, Case{4.5, 20}, Case{-100, 10}, Case{100, 40}}) {
    const auto p = nearestPoint(pts, c.target);
    ASSERT_TRUE(p) << c.target;
    EXPECT_EQ(p->Y, c.wantY) << c.target;
  }
  EXPECT_FALSE(nearestPoint({}, 1));
  // lastPoint takes the last point in stored order.
  EXPECT_EQ(lastPoint(pts)->Y, 40);
  EXPECT_FALSE(lastPoint({}));
}

// ---------------------------------------------------------------------------
// The chart area

layout areaWith(rect area, std::vector<chartRect> charts) {
  layout l;
  l.chartsArea = area;
  l.charts = std::move(charts);
  return l;
}

TEST(RenderCharts, NoMetricsShowsThePlotsBox) {
  const Model m = modelOf({"a"});
  // A 30 by 7 area with no metrics and no chart cells still draws the Plots box over the whole
  // area.
  const std::string got = renderCharts(m, areaWith({0, 0, 30, 7}, {}));
  const std::vector<std::string> lines = plainLines(got);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "╭─ Plots ────────────────────╮");
  // innerRows gives the rows between the top and bottom borders without the side borders: 5 rows
  // of 28 columns here.
  const std::vector<std::string> rows = innerRows(got);
  ASSERT_EQ(rows.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    // 20 columns of text centred in 28: four spaces on either side.
    EXPECT_EQ(rows[i], i == 2 ? "    no metric events yet    " : std::string(28, ' ')) << i;
  }
  EXPECT_THAT(got, HasSubstr(tui::Style().Faint().Render("no metric events yet")));
  EXPECT_THAT(got, HasSubstr(styledTitle("Plots", m.dark)));
}

TEST(RenderCharts, NoMetricsInTinyAreas) {
  const Model m = modelOf({"a"});
  const std::string title = styledTitle("Plots", m.dark);
  // Two rows or two columns are enough for a bare box with no room inside, so only the frame and
  // title are drawn.
  for (const rect r : {rect{0, 0, 30, 2}, rect{0, 0, 2, 7}}) {
    EXPECT_EQ(renderCharts(m, areaWith(r, {})), panelBox(r, title, "", false)) << r.w << "x" << r.h;
  }
  // One column, one row or an empty area draws nothing at all.
  for (const rect r : {rect{0, 0, 1, 7}, rect{0, 0, 30, 1}, rect{0, 0, 0, 0}}) {
    EXPECT_EQ(renderCharts(m, areaWith(r, {})), "") << r.w << "x" << r.h;
  }
}

TEST(RenderCharts, NothingWithoutChartCellsOrHeight) {
  Model m = modelOf({"a"});
  addSeries(m, "a", "loss", {{0, 1}});
  // A metric with data but no chart cell to put it in draws nothing, and so does an area of zero
  // height.
  EXPECT_EQ(renderCharts(m, areaWith({0, 0, 40, 10}, {})), "");
  EXPECT_EQ(renderCharts(m, areaWith({0, 0, 40, 0}, {cell(0, 0, 40, 10)})), "");
}

TEST(RenderCharts, GridOfOneOrTwoColumns) {
  Model m = modelOf({"a"});
  for (const char* metric : {"m0", "m1", "m2"}) addSeries(m, "a", metric, {{0, 1}, {1, 2}});

  // Two cells on one row, the third below: rows of 8, a one-column gap.
  const std::string two = renderCharts(
      m, areaWith({0, 0, 41, 16},
                  {cell(0, 0, 20, 8, 0), cell(21, 0, 20, 8, 1), cell(0, 8, 20, 8, 2)}));
  std::vector<std::string> lines = plainLines(two);
  ASSERT_EQ(lines.size(), 16u);
  // The first 20 columns of row 0 must equal the first chart rendered alone; find returns the byte
  // offset of "╮", and +3 takes in its three bytes.
  EXPECT_EQ(lines[0].substr(0, lines[0].find("╮") + 3),
            plainLines(renderOne(m, cell(0, 0, 20, 8, 0)))[0]);
  EXPECT_EQ(columnOf(lines[0], "╭─ m1"), 21);
  // The first chart's corner sits at column 19 and is followed by the blank spacer column 20.
  EXPECT_EQ(columnOf(lines[0], "╮ "), 19);  // the gap column
  EXPECT_EQ(columnOf(lines[8], "╭─ m2"), 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The top eight rows span both charts and the spacer (41 columns); rows holding only m2 stay
    // 20 wide and are not padded to the area width.
    EXPECT_EQ(tui::Width(lines[i]), i < 8 ? 41 : 20) << i;
  }

  // Cells on different rows: one column, stacked.
  const std::string one = renderCharts(
      m, areaWith({0, 0, 20, 24},
                  {cell(0, 0, 20, 8, 0), cell(0, 8, 20, 8, 1), cell(0, 16, 20, 8, 2)}));
  lines = plainLines(one);
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(columnOf(lines[0], "╭─ m0"), 0);
  EXPECT_EQ(columnOf(lines[8], "╭─ m1"), 0);
  EXPECT_EQ(columnOf(lines[16], "╭─ m2"), 0);
  for (const std::string& l : lines) EXPECT_EQ(tui::Width(l), 20);
}

// The width renderCharts reports is taken for its lines' width unmeasured:
// it must be what every line that is not empty measures, or -1.
TEST(RenderCharts, ReportsTheWidthOfItsLinesOnlyWhenAllAlike) {
  struct Case {
    const char* name;
    int metrics;
    layout l;
    int want;
  };
  // A width is expected only when every non-empty line matches. The lone lower chart, the
  // six-column cells and the shorter notice line each give lines of differing width, so those
  // cases expect -1.
  const std::vector<Case> cases = {
      {"one column", 3,
       areaWith({0, 0, 20, 24},
                {cell(0, 0, 20, 8, 0), cell(0, 8, 20, 8, 1), cell(0, 16, 20, 8, 2)}),
       20},
      {"two columns, spacer included", 2,
       areaWith({0, 0, 41, 8}, {cell(0, 0, 20, 8, 0), cell(21, 0, 20, 8, 1)}), 41},
      {"two columns, padded below", 2,
       areaWith({0, 0, 41, 12}, {cell(0, 0, 20, 8, 0), cell(21, 0, 20, 8, 1)}), 41},
      {"two columns, odd one out", 3,
       areaWith({0, 0, 41, 16},
                {cell(0, 0, 20, 8, 0), cell(21, 0, 20, 8, 1), cell(0, 8, 20, 8, 2)}),
       -1},
      {"too narrow for the title", 3,
       areaWith({0, 0, 6, 24}, {cell(0, 0, 6, 8, 0), cell(0, 8, 6, 8, 1), cell(0, 16, 6, 8, 2)}),
       -1},
      {"notice below", 3, areaWith({0, 0, 20, 12}, {cell(0, 0, 20, 8, 0)}), -1},
      {"no metrics", 0, areaWith({0, 0, 20, 12}, {}), 20},
  };
  for (const Case& c : cases) {
    Model m = modelOf({"a", "b"});
    for (int i = 0; i < c.metrics; ++i) {
      const std::string metric = "m" + std::to_string(i);
      addSeries(m, "a", metric, {{0, 1}, {1, 2}});
      addSeries(m, "b", metric, {{0, 3}, {1, 0.5}});
    }
    int width = 0;
    const std::string got = renderCharts(m, c.l, &width);
    EXPECT_EQ(width, c.want) << c.name;
    // Asking for the width must not change the rendered text.
    EXPECT_EQ(got, renderCharts(m, c.l)) << c.name;
    // -1 means the lines have no common width, so there is nothing to measure against.
    if (width < 0) continue;
    for (const std::string& line : plainLines(got)) {
      if (!line.empty()) {
        EXPECT_EQ(tui::Width(line), width) << c.name << ": " << line;
      }
    }
  }
}

TEST(RenderCharts, MoreMetricsThanCellsAndPadding) {
  Model m = modelOf({"a"});
  for (const char* metric : {"m0", "m1", "m2"}) addSeries(m, "a", metric, {{0, 1}, {1, 2}});
  // One cell for three metrics: m0 fills rows 0 to 7, row 8 reports the two left over, and the
  // rest of the 12-row area is filled with empty lines.
  const std::string got = renderCharts(m, areaWith({0, 0, 20, 12}, {cell(0, 0, 20, 8, 0)}));
  const std::vector<std::string> lines = plainLines(got);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[8], "+2 more metrics");
  for (std::size_t i = 9; i < lines.size(); ++i) EXPECT_EQ(lines[i], "") << i;
  EXPECT_THAT(got, HasSubstr(tui::Style().Faint().Render("+2 more metrics")));

  // A short area cuts the grid rather than growing past its height.
  EXPECT_EQ(plainLines(renderCharts(m, areaWith({0, 0, 20, 5}, {cell(0, 0, 20, 8, 0)}))).size(),
            5u);
}

TEST(RenderCharts, OneSlotMapForTheWholeFrame) {
  // Alone, job-5 would keep its hash slot 2; among all charted jobs it loses
  // slot 2 to job-10 and probes past job-2's slot 3 to 4.
  ASSERT_EQ(AssignSlots({"job-2", "job-5"}).at("job-5"), 2);
  Model m = modelOf({"job-1", "job-10", "job-2", "job-5"});
  addSeries(m, "job-1", "m1", {{0, 1}});
  addSeries(m, "job-10", "m1", {{0, 2}});
  addSeries(m, "job-2", "m2", {{0, 1}});
  addSeries(m, "job-5", "m2", {{0, 2}});
  // Both charts share one slot map assigned across all four charted jobs, so job-5 takes slot 4
  // even though its own chart holds only job-2 besides it.
  const std::string got =
      renderCharts(m, areaWith({0, 0, 81, 8}, {cell(0, 0, 40, 8, 0), cell(41, 0, 40, 8, 1)}));
  EXPECT_THAT(got, HasSubstr(tui::Style().Foreground(slotColor(4, m.dark)).Render("●job-5")));
  EXPECT_THAT(got, HasSubstr(tui::Style().Foreground(slotColor(2, m.dark)).Render("●job-10")));
}

// ---------------------------------------------------------------------------
// One chart

TEST(RenderChart, TooSmallForAPlotShowsOnlyTheBox) {
  Model m = modelOf({"a"});
  addSeries(m, "a", "loss", {{0, 1}, {1, 2}});
  // 11 by 8 is too narrow and 30 by 4 too short for a plot, so each gets a box with its title cut
  // to fit and blank inner rows.
  for (const chartRect cr : {cell(0, 0, 11, 8), cell(0, 0, 30, 4)}) {
    const std::string got = renderOne(m, cr);
    const std::vector<std::string> lines = plainLines(got);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(cr.h)) << cr.w << "x" << cr.h;
    EXPECT_THAT(lines[0], HasSubstr("l")) << cr.w << "x" << cr.h;  // the title, cut
    for (const std::string& row : innerRows(got)) {
      EXPECT_EQ(trimRight(row), "") << cr.w << "x" << cr.h;
    }
  }
  // 12 x 5 is the smallest chart that holds a plot: axes and a line.
  const std::vector<std::string> rows = innerRows(renderOne(m, cell(0, 0, 12, 5)));
  ASSERT_EQ(rows.size(), 3u);
  // Of the three inner rows of a 12 by 5 chart, the middle one carries the axes' corner.
  EXPECT_THAT(rows[1], HasSubstr("└"));
  // A cell of zero width draws nothing.
  EXPECT_EQ(renderOne(m, cell(0, 0, 0, 8)), "");
}

TEST(RenderChart, MetricWithoutDataSaysSo) {
  Model m = modelOf({"a"});
  // The series belongs to a job the model does not list, so the metric exists but no job can be
  // drawn for it.
  addSeries(m, "gone", "loss", {{0, 1}});  // a job no longer listed
  const std::string got = renderOne(m, cell(0, 0, 30, 5));
  const std::vector<std::string> lines = plainLines(got);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "╭─ loss ─────────────────────╮");
  // The notice starts at the first inner column, left aligned.
  EXPECT_EQ(lines[1], "│no data for loss            │");
  EXPECT_EQ(trimRight(innerRows(got)[1]), "");
  EXPECT_THAT(got, HasSubstr(tui::Style().Faint().Render("no data for loss")));
}

TEST(RenderChart, UntrustedMetricNameIsMadeSafe) {
  Model m = modelOf({"a"});
  // The metric name carries an escape sequence that would clear the screen; the raw sequence must
  // not reach the output, the ESC byte shows as the visible ␛ symbol, and every line still
  // measures the cell width.
  addSeries(m, "gone", "lo\x1b[2Jss", {{0, 1}});
  const std::string got = renderOne(m, cell(0, 0, 40, 5));
  EXPECT_EQ(got.find("\x1b[2J"), std::string::npos);
  EXPECT_THAT(stripSGR(got), HasSubstr("no data for lo␛[2Jss"));
  for (const std::string& l : plainLines(got)) EXPECT_EQ(tui::Width(l), 40);
}

TEST(RenderChart, EveryLineIsTheCellWidth) {
  Model m = modelOf({"a", "b"});
  // Values from -4 to 2000.5, with one near zero, give axis labels of differing widths; the cells
  // include one placed at an offset.
  addSeries(m, "a", "loss", {{0, 1}, {5, 2000.5}, {9, 3}});
  addSeries(m, "b", "loss", {{1, -4}, {6, 0.0001}});
  select(m, "a");
  m.crosshair[m.metrics[0]] = 4;
  for (const chartRect cr : {cell(0, 0, 12, 5), cell(0, 0, 20, 8), cell(3, 2, 57, 13)}) {
    const std::vector<std::string> lines = plainLines(renderOne(m, cr));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(cr.h));
    for (const std::string& l : lines) EXPECT_EQ(tui::Width(l), cr.w) << l;
  }
}

}  // namespace
}  // namespace orvik::monitor
