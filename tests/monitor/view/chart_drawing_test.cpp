// What a chart draws: braille goldens, markers, colours, thinning and the
// column geometry the mouse relies on.
#include "monitor/view/charts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "chart_fixture.h"
#include "monitor/model/chart_window.h"
#include "monitor/model/palette.h"
#include "monitor/view/plain_text.h"
#include "tui/line_chart.h"

namespace orvik::monitor {
namespace {

using charttest::addSeries;
using charttest::cell;
using charttest::cellsOf;
using charttest::expectGolden;
using charttest::gridOf;
using charttest::hexOf;
using charttest::isBraille;
using charttest::join;
using charttest::modelOf;
using charttest::renderOne;
using charttest::select;
using charttest::styledCell;
using charttest::xy;
using plain::innerRows;
using plain::plainLines;
using plain::stripSGR;

// ---------------------------------------------------------------------------
// Golden charts (styling stripped)

TEST(ChartGolden, Line) {
  // A two-point line from (0,0) to (29,15) in a 20 by 8 cell, the golden showing y labels 0 to 15
  // and one straight rising line.
  Model m = modelOf({"a"});
  addSeries(m, "a", "m", {{0, 0}, {29, 15}});
  // Pinning the x window to the data's own range keeps the automatic margin out of the golden.
  m.views[m.metrics[0]] = {0, 29};
  expectGolden(renderOne(m, cell(0, 0, 20, 8)), {
                                                    "╭─ m ──────────────╮",
                                                    "│15│           ⢀⡠⠔⠊│",
                                                    "│10│       ⢀⡠⠔⠊⠁   │",
                                                    "│ 5│   ⢀⡠⠔⠊⠁       │",
                                                    "│ 0│⡠⠔⠊⠁           │",
                                                    "│  └───────────────│",
                                                    "│   0 4.143 16.57  │",
                                                    "╰──────────────────╯",
                                                });
}

TEST(ChartGolden, GapSplitsTheLine) {
  Model m = modelOf({"a"});
  // Points 3 and 20 are 17 apart while the others are 1 apart, so no segment joins the low run to
  // the high run.
  addSeries(m, "a", "m", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {20, 15}, {21, 15}, {22, 15}});
  m.views[m.metrics[0]] = {0, 29};
  expectGolden(renderOne(m, cell(0, 0, 20, 8)), {
                                                    "╭─ m ──────────────╮",
                                                    "│15│          ⠉⠁   │",
                                                    "│10│               │",
                                                    "│ 5│               │",
                                                    "│ 0│⣀⣀             │",
                                                    "│  └───────────────│",
                                                    "│   0 4.143 16.57  │",
                                                    "╰──────────────────╯",
                                                });
}

TEST(ChartGolden, SinglePointIsOneDot) {
  Model m = modelOf({"a"});
  // One point and no window set: the y labels span 6 to 8 around the value 7 and the x labels
  // start at 4, so a lone value still gets a non-empty range.
  addSeries(m, "a", "m", {{5, 7}});
  expectGolden(renderOne(m, cell(0, 0, 20, 8)), {
                                                    "╭─ m ──────────────╮",
                                                    "│    8│            │",
                                                    "│7.333│            │",
                                                    "│6.667│      ⠁     │",
                                                    "│    6│            │",
                                                    "│     └────────────│",
                                                    "│      4 4.364     │",
                                                    "╰──────────────────╯",
                                                });
}

TEST(ChartGolden, SelectedMarkerAndCrosshair) {
  Model m = modelOf({"a"});
  // The title shows a: 15, the selected job's last value; ● marks that last point and ✕ the point
  // nearest the crosshair at 9, which is (10,5).
  addSeries(m, "a", "m", {{0, 0}, {10, 5}, {20, 10}, {29, 15}});
  m.views[m.metrics[0]] = {0, 29};
  select(m, "a");
  m.crosshair[m.metrics[0]] = 9;
  expectGolden(renderOne(m, cell(0, 0, 20, 8)), {
                                                    "╭─ m  a: 15 ───────╮",
                                                    "│15│           ⢀⡠⠔●│",
                                                    "│10│       ⢀⡠⠔⠊⠁   │",
                                                    "│ 5│   ⢀⡠✕⠊⠁       │",
                                                    "│ 0│⡠⠔⠊⠁           │",
                                                    "│  └───────────────│",
                                                    "│   0 4.143 16.57  │",
                                                    "╰──────────────────╯",
                                                });
}

TEST(ChartMarkers, CrosshairIsDrawnOverTheSelectedMarker) {
  Model m = modelOf({"a"});
  addSeries(m, "a", "m", {{0, 0}, {10, 5}, {20, 10}, {29, 15}});
  m.views[m.metrics[0]] = {0, 29};
  select(m, "a");
  m.crosshair[m.metrics[0]] = 100;  // nearest is the last point, which carries the marker
  const std::vector<std::string> lines = plainLines(renderOne(m, cell(0, 0, 20, 8)));
  // The ✕ takes the last point's cell in the top row, and no ● is left anywhere.
  EXPECT_EQ(lines[1], "│15│           ⢀⡠⠔✕│");
  for (const std::string& l : lines) EXPECT_EQ(l.find("●"), std::string::npos) << l;
}

TEST(ChartMarkers, CrosshairHalfwayMarksTheEarlierPoint) {
  Model m = modelOf({"a"});
  addSeries(m, "a", "m", {{0, 0}, {29, 15}});
  m.views[m.metrics[0]] = {0, 29};
  // 14.5 is exactly halfway between x 0 and 29; the tie goes to the earlier point, so ✕ sits on
  // (0,0) in the bottom row while the top row keeps its dot.
  m.crosshair[m.metrics[0]] = 14.5;
  const std::vector<std::string> lines = plainLines(renderOne(m, cell(0, 0, 20, 8)));
  EXPECT_EQ(lines[4], "│ 0│✕⠔⠊⠁           │");
  EXPECT_EQ(lines[1], "│15│           ⢀⡠⠔⠊│");
}

TEST(ChartThinning, DenseSegmentKeepsItsExtremes) {
  // 5000 points over 30 dot columns are thinned; a one-point spike and a
  // one-point dip must still reach the top and the bottom row.
  Model m = modelOf({"a"});
  // Flat at y 5 apart from index 1234 at 10 and index 3777 at 0, so those two points alone set the
  // top and bottom of the y range.
  std::vector<xy> pts;
  for (int i = 0; i < 5000; ++i) pts.push_back({static_cast<double>(i), 5});
  pts[1234].y = 10;
  pts[3777].y = 0;
  addSeries(m, "a", "m", pts);
  const std::vector<std::string> rows = innerRows(renderOne(m, cell(0, 0, 20, 8)));
  // Six inner rows: four plotting rows, the axis line and the x labels, so rows 0 and 3 are the
  // top and bottom plotting rows.
  ASSERT_EQ(rows.size(), 6u);
  // A row has dots when any cell holds braille; isBraille excludes the blank pattern.
  const auto hasDots = [](const std::string& row) {
    const std::vector<styledCell> cells = cellsOf(row);
    return std::any_of(cells.begin(), cells.end(),
                       [](const styledCell& c) { return isBraille(c.glyph); });
  };
  EXPECT_TRUE(hasDots(rows[0])) << rows[0];  // the spike
  EXPECT_TRUE(hasDots(rows[3])) << rows[3];  // the dip
}

// Pinned lines are drawn last, so where two lines share a cell it takes the
// pinned job's colour, whatever the jobs' list order.
TEST(ChartColours, PinnedLineWinsSharedCells) {
  // Both jobs are always in the model, but only the named ones get series, so each line can be
  // drawn alone or together with the same slots.
  const auto build = [](const std::vector<std::string>& withData) {
    Model m = modelOf({"a", "b"});
    if (std::find(withData.begin(), withData.end(), "a") != withData.end()) {
      addSeries(m, "a", "m", {{0, 0}, {29, 15}});
    }
    if (std::find(withData.begin(), withData.end(), "b") != withData.end()) {
      addSeries(m, "b", "m", {{0, 15}, {29, 0}});
    }
    m.views[m.metrics[0]] = {0, 29};
    return m;
  };
  // Both jobs' slots as the frame assigns them.
  const std::unordered_map<std::string, int> slots = AssignSlots({"a", "b"});
  // With equal slots the colours would match and the test could not tell which line won a cell.
  ASSERT_NE(slots.at("a"), slots.at("b"));
  const chartRect cr = cell(0, 0, 20, 8);

  // r + 3 < grid.size() keeps rows 1 to 4 of the eight, skipping the top border, axis line, labels
  // and bottom border.
  const auto brailleCells = [&](const Model& m) {
    std::set<std::pair<std::size_t, std::size_t>> out;
    const auto grid = gridOf(renderChart(m, cr, slots));
    for (std::size_t r = 1; r + 3 < grid.size(); ++r) {  // plotting rows only
      for (std::size_t c = 0; c < grid[r].size(); ++c) {
        if (isBraille(grid[r][c].glyph)) out.insert({r, c});
      }
    }
    return out;
  };
  const auto onlyA = brailleCells(build({"a"}));
  const auto onlyB = brailleCells(build({"b"}));
  std::vector<std::pair<std::size_t, std::size_t>> shared;
  std::set_intersection(onlyA.begin(), onlyA.end(), onlyB.begin(), onlyB.end(),
                        std::back_inserter(shared));
  // The rising and falling lines cross, so at least one cell must hold dots from both, or the
  // checks below prove nothing.
  ASSERT_FALSE(shared.empty());

  // Each job is pinned in turn, so the winner does not follow list order.
  for (const std::string pinnedID : {"a", "b"}) {
    Model m = build({"a", "b"});
    m.pinned[pinnedID] = true;
    const auto grid = gridOf(renderChart(m, cr, slots));
    for (const auto& [r, c] : shared) {
      EXPECT_EQ(grid[r][c].fg, hexOf(slotColor(slots.at(pinnedID), m.dark)))
          << "pinned " << pinnedID << " cell " << r << "," << c;
    }
    // Cells only one line passes keep that line's colour.
    for (const auto& [r, c] : onlyA) {
      if (!onlyB.contains({r, c})) {
        EXPECT_EQ(grid[r][c].fg, hexOf(slotColor(slots.at("a"), m.dark))) << r << "," << c;
      }
    }
  }
}

// Dark mode, both lines drawn, a selected and the crosshair at x 0.
TEST(ChartColours, SelectedLineIsBoldAndMarkersAreBoldWhite) {
  Model m = modelOf({"a", "b"});
  m.dark = true;
  addSeries(m, "a", "m", {{0, 0}, {29, 15}});
  addSeries(m, "b", "m", {{0, 15}, {29, 0}});
  m.views[m.metrics[0]] = {0, 29};
  select(m, "a");
  m.crosshair[m.metrics[0]] = 0;
  const std::unordered_map<std::string, int> slots = AssignSlots({"a", "b"});
  const auto grid = gridOf(renderChart(m, cell(0, 0, 20, 8), slots));
  int markers = 0;
  for (std::size_t r = 1; r + 3 < grid.size(); ++r) {
    for (const styledCell& c : grid[r]) {
      if (c.glyph == "●" || c.glyph == "✕") {
        ++markers;
        EXPECT_EQ(c.fg, "#ffffff") << c.glyph;
        EXPECT_TRUE(c.bold) << c.glyph;
      } else if (isBraille(c.glyph) && c.fg == hexOf(slotColor(slots.at("a"), true))) {
        EXPECT_TRUE(c.bold);
      } else if (isBraille(c.glyph)) {
        EXPECT_EQ(c.fg, hexOf(slotColor(slots.at("b"), true)));
        EXPECT_FALSE(c.bold);
      }
    }
  }
  EXPECT_EQ(markers, 3);  // a's last point, and a crosshair mark on each line
}

// Clicks map columns to x where the chart draws its plot, for y labels of
// any width: the first plotting column is the window's minimum, and the
// crosshair a click there sets is drawn in that column.
TEST(ChartGeometry, ClicksLandOnThePlotForLabelsOfEveryWidth) {
  // Label widths of 1 to 10 digits.
  for (int width = 1; width <= 10; ++width) {
    SCOPED_TRACE(width);
    // Five plotting rows, each labelled: 0, V/4, V/2, 3V/4 and V, the
    // widest of them `width` digits.
    const double v = 4 * std::pow(10.0, width - 1);
    Model m = modelOf({"a"});
    addSeries(m, "a", "m", {{0, 0}, {40, v}});
    m.views[m.metrics[0]] = {0, 40};
    // The chart starts at column 10, so every column checked must include cr.x.
    const chartRect cr = cell(10, 0, 48, 9);

    const std::optional<plotSpan> plot = chartPlot(m, cr);
    ASSERT_TRUE(plot);
    // The plot starts after the left border, the label and the axis line; for width 3 that is 10 +
    // 1 + 3 + 1 = 15, and its width is 48 - 2 - 3 - 1 = 42.
    EXPECT_EQ(*plot, (plotSpan{cr.x + 1 + width + 1, cr.w - 2 - width - 1}));

    const std::optional<double> x = chartXAt(m, cr, plot->x);
    ASSERT_TRUE(x);
    EXPECT_EQ(*x, 0);
    // One column to the right advances by one column's share of the 40-unit window, 40/42 for
    // width 3.
    EXPECT_DOUBLE_EQ(*chartXAt(m, cr, plot->x + 1), 40.0 / plot->w);
    EXPECT_EQ(*chartXAt(m, cr, plot->x - 1), 0) << "the axis line gives the minimum";

    m.crosshair[m.metrics[0]] = *x;
    const std::vector<std::string> lines = plainLines(renderOne(m, cr));
    ASSERT_EQ(lines.size(), 9u);
    // Line 5 is the bottom plotting row: border, label, axis line, then the
    // mark on the point at x 0.
    const std::vector<styledCell> bottom = cellsOf(lines[5]);
    ASSERT_GT(bottom.size(), static_cast<std::size_t>(plot->x - cr.x));
    // plot->x - cr.x turns the screen column into an offset within the line; the ✕ must be in the
    // first plotting column.
    EXPECT_EQ(bottom[static_cast<std::size_t>(plot->x - cr.x)].glyph, "✕");
    // The axis corner └ sits one column left of the plot, on the row below the bottom plotting
    // row.
    EXPECT_EQ(cellsOf(lines[6])[static_cast<std::size_t>(plot->x - cr.x - 1)].glyph, "└");
  }
}

}  // namespace
}  // namespace orvik::monitor
