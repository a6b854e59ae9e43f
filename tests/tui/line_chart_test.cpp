#include "tui/line_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tui/color.h"
#include "tui/width.h"

namespace orvik::tui {
namespace {

std::string stripSgr(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      i = s.find('m', i);
      if (i == std::string::npos) break;
      continue;
    }
    out += s[i];
  }
  return out;
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = s.find('\n', start);
    out.push_back(s.substr(start, nl == std::string::npos ? nl : nl - start));
    if (nl == std::string::npos) return out;
    start = nl + 1;
  }
}

std::string joined(const std::vector<std::string>& ls) {
  std::string out;
  for (std::size_t i = 0; i < ls.size(); ++i) {
    if (i > 0) out += '\n';
    out += ls[i];
  }
  return out;
}

// Labels that print the value as an integer, so goldens stay readable.
LineChartOptions intLabels(int xStep = 1, int yStep = 1) {
  LineChartOptions o;
  o.xStep = xStep;
  o.yStep = yStep;
  o.xFormatter = [](int, double v) { return fmt::format("{}", std::lround(v)); };
  o.yFormatter = o.xFormatter;
  return o;
}

const Style kRed = Style().Foreground(Color::Hex("#ff0000"));
const Style kBlue = Style().Foreground(Color::Hex("#0000ff"));

// A chart without axes whose plotting area is w-2 x h-2 cells: the one-column
// labels ("0") and the axis column take two columns.
std::string plotOnly(const LineChart& c) {
  std::vector<std::string> ls = lines(stripSgr(c.View()));
  ls.resize(ls.size() - 2);  // X axis and labels
  for (std::string& l : ls) l = l.substr(static_cast<std::size_t>(c.LabelWidth() + 1));
  return joined(ls);
}

struct LineCase {
  const char* name;
  double x1, y1, x2, y2;
  std::string want;  // plotting area only: 2 cells x 2 rows, 4 x 8 dots
};

class LineChartLineTest : public ::testing::TestWithParam<LineCase> {};

// Ranges [0, 3] x [0, 7] put one data unit on one dot.
TEST_P(LineChartLineTest, Golden) {
  const LineCase& c = GetParam();
  LineChart chart(4, 4, 0, 3, 0, 7, intLabels());
  ASSERT_EQ(chart.LabelWidth(), 1);
  ASSERT_EQ(chart.GraphWidth(), 2);
  chart.DrawLine(c.x1, c.y1, c.x2, c.y2, kRed);
  EXPECT_EQ(plotOnly(chart), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineChartLineTest,
    ::testing::Values(LineCase{"dot_top_left", 0, 7, 0, 7, "⠁ \n  "},
                      LineCase{"dot_bottom_right", 3, 0, 3, 0, "  \n ⢀"},
                      LineCase{"dot_rounds_to_nearest", 1.4, 6.6, 1.4, 6.6, "⠈ \n  "},
                      LineCase{"top_row", 0, 7, 3, 7, "⠉⠉\n  "},
                      LineCase{"left_column", 0, 0, 0, 7, "⡇ \n⡇ "},
                      LineCase{"diagonal", 0, 0, 3, 7, " ⡜\n⡜ "},
                      LineCase{"direction_does_not_matter", 3, 7, 0, 0, " ⡜\n⡜ "},
                      // Clipped to the area: the visible part is the same as the top row.
                      LineCase{"clipped_both_ends", -1e9, 7, 1e9, 7, "⠉⠉\n  "},
                      LineCase{"clipped_huge_coordinates", -1e300, 7, 1e300, 7, "⠉⠉\n  "},
                      LineCase{"clipped_one_end", 1.5, 3.5, 1.5, 100, " ⡇\n ⠁"},
                      LineCase{"entirely_outside", -5, -5, -1, 20, "  \n  "},
                      LineCase{"dot_outside", 4, 0, 4, 0, "  \n  "},
                      LineCase{"nan_skipped", 0, std::nan(""), 3, 7, "  \n  "},
                      LineCase{"infinity_skipped", 0, 0, std::numeric_limits<double>::infinity(), 7,
                               "  \n  "}),
    [](const auto& info) { return std::string(info.param.name); });

// DrawPath must set exactly the dots and styles of the DrawLine calls it
// stands for: each point to the next, then the last point to itself.
struct PathCase {
  const char* name;
  std::vector<std::pair<double, double>> pts;
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << c.name;
}

class LineChartPathTest : public ::testing::TestWithParam<PathCase> {};

// Ranges [0, 9] x [0, 10] on a 10 x 4 cell plot: 20 x 16 dots, so points
// land between dots and the rounding matters. A blue line drawn first shows
// that the path's style wins in the cells it passes and only there.
TEST_P(LineChartPathTest, DrawsTheDotsOfItsLines) {
  const std::vector<std::pair<double, double>>& pts = GetParam().pts;
  auto chart = [] {
    LineChart c(12, 6, 0, 9, 0, 10, intLabels());
    c.DrawAxes();
    c.DrawLine(0, 5, 9, 5, kBlue);
    return c;
  };
  LineChart byLines = chart();
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const auto& [x1, y1] = pts[i];
    const auto& [x2, y2] = i + 1 < pts.size() ? pts[i + 1] : pts[i];
    byLines.DrawLine(x1, y1, x2, y2, kRed);
  }
  LineChart path = chart();
  path.DrawPath(
      pts.size(), [&](std::size_t i) { return pts[i]; }, kRed);
  EXPECT_EQ(path.View(), byLines.View());
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, LineChartPathTest,
    ::testing::Values(
        PathCase{"empty", {}}, PathCase{"single_point", {{4.3, 6.1}}},
        PathCase{"single_point_outside", {{-3, 6}}},
        PathCase{"zigzag_between_dots", {{0, 0}, {1.3, 9.7}, {2.6, 0.4}, {4.1, 7.7}, {9, 10}}},
        PathCase{"repeated_points", {{2, 2}, {2, 2}, {2, 2}, {5, 8}, {5, 8}}},
        // Within half a dot of the edge rounds onto the edge dots; beyond it
        // the line is clipped.
        PathCase{"just_inside_and_outside_the_edges",
                 {{-0.2, 5}, {9.2, 5}, {4, 10.3}, {4, -0.3}, {-0.3, -0.3}, {9.3, 10.4}}},
        PathCase{"crossing_in_and_out", {{-5, 5}, {3, 5}, {6, 20}, {7, 2}, {20, -4}, {8, 8}}},
        PathCase{"far_away_ends", {{-1e300, 7}, {1e300, 7}, {4, -1e300}, {4, 1e300}}},
        PathCase{"entirely_off_canvas", {{-5, -5}, {-1, 20}, {15, 30}, {20, -10}}},
        PathCase{"not_finite_points_break_the_path",
                 {{0, 1}, {2, kNaN}, {3, 4}, {kInf, 5}, {6, 7}, {7, 2}, {kNaN, kNaN}}},
        PathCase{"not_finite_last_point", {{0, 0}, {5, 5}, {-kInf, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineChartTest, AxesAndLabelsGolden) {
  // 5 plotting rows, labels every 2 rows from the bottom; 10 plotting
  // columns, labels every 3 columns.
  LineChart chart(13, 7, 0, 9, 0, 40, intLabels(3, 2));
  chart.DrawAxes();
  chart.DrawLine(0, 0, 9, 40, kRed);
  EXPECT_EQ(stripSgr(chart.View()),
            "40│        ⡠⠊\n"
            "  │      ⡠⠊  \n"
            "20│    ⡠⠊    \n"
            "  │  ⡠⠊      \n"
            " 0│⡠⠊        \n"
            "  └──────────\n"
            "   0  3  6  9");
}

TEST(LineChartTest, FormattersSeeIndexAndValue) {
  std::vector<std::pair<int, double>> ys, xs;
  LineChartOptions o;
  o.xStep = 4;
  o.yStep = 2;
  o.yFormatter = [&](int i, double v) {
    ys.emplace_back(i, v);
    return std::string("y");
  };
  o.xFormatter = [&](int i, double v) {
    xs.emplace_back(i, v);
    return std::string("x");
  };
  LineChart chart(11, 7, 100, 200, -1, 1, o);  // 5 rows, 9 columns
  EXPECT_EQ(ys, (std::vector<std::pair<int, double>>{{0, -1}, {1, 0}, {2, 1}}));
  EXPECT_EQ(xs, (std::vector<std::pair<int, double>>{{0, 100}, {1, 150}, {2, 200}}));
}

TEST(LineChartTest, LabelWidthIsTheWidestLabel) {
  LineChartOptions o;
  o.yFormatter = [](int i, double) { return std::string(i == 1 ? "bbb" : "a"); };
  LineChart chart(10, 5, 0, 1, 0, 1, o);  // 3 rows: labels a, bbb, a from the bottom
  chart.DrawAxes();
  EXPECT_EQ(chart.LabelWidth(), 3);
  EXPECT_EQ(chart.GraphWidth(), 6);
  const std::vector<std::string> ls = lines(stripSgr(chart.View()));
  EXPECT_EQ(ls[0], "  a│      ");
  EXPECT_EQ(ls[1], "bbb│      ");
  EXPECT_EQ(ls[2], "  a│      ");
}

// The mouse mapping of the application assumes a 6-column axis area when the
// labels are 5 columns wide: the first plotting column is column 6.
TEST(LineChartTest, FiveColumnLabelsPutThePlotAtColumnSix) {
  LineChartOptions o;
  o.yFormatter = [](int, double) { return std::string("12345"); };
  LineChart chart(20, 5, 0, 10, 0, 1, o);
  chart.DrawAxes();
  chart.DrawLine(0, 1, 0, 1, kRed);
  EXPECT_EQ(chart.GraphWidth(), 14);
  const std::string top = lines(stripSgr(chart.View()))[0];
  EXPECT_EQ(top, "12345│⠁             ");
}

// Ticks put each label on the row where its value is drawn; values outside
// the range and values whose row is taken get none.
TEST(LineChartTest, YTicksLabelTheRowsTheirValuesAreDrawnOn) {
  LineChartOptions o;
  o.yFormatter = [](int, double v) { return fmt::format("{:g}", v); };
  o.yTicks = {-1, 0, 1, 1.1, 2, 3, 4};
  LineChart chart(8, 7, 0, 1, 0, 3.5, o);  // 5 rows of 4 dots each
  chart.DrawAxes();
  for (const double y : {0.0, 1.0, 2.0, 3.0}) chart.DrawLine(0, y, 0, y, kRed);
  EXPECT_EQ(stripSgr(chart.View()),
            "3│⡀     \n"
            " │      \n"
            "2│⠁     \n"
            "1│⠄     \n"
            "0│⡀     \n"
            " └──────\n"
            "  0 0.4 ");
}

TEST(LineChartTest, OverlappingXLabelsAreLeftOut) {
  LineChartOptions o = intLabels(2);
  o.xFormatter = [](int i, double) { return fmt::format("<{}>", i); };
  LineChart chart(12, 4, 0, 1, 0, 1, o);  // label width 1, 10 columns, ticks every 2
  chart.DrawAxes();
  // Ticks 1 and 3 would touch the label before them; tick 4 (columns 8 to
  // 10) would run past the edge.
  EXPECT_EQ(lines(stripSgr(chart.View())).back(), "  <0> <2>   ");
}

TEST(LineChartTest, CellTakesTheStyleOfTheLastLine) {
  LineChart chart(3, 3, 0, 1, 0, 1, intLabels());  // a single plotting cell
  chart.DrawLine(0, 0, 1, 0, kRed);
  chart.DrawLine(0, 1, 1, 1, kBlue);
  const std::string row = lines(chart.View())[0];
  EXPECT_EQ(row.find("\x1b[38;2;255;0;0m"), std::string::npos) << row;
  EXPECT_NE(row.find("\x1b[38;2;0;0;255m⣉"), std::string::npos) << row;
}

// Without braille a cell's upper two dot rows light its upper half, the
// lower two its lower half.
TEST(LineChartTest, HalfBlocksStandInForBraille) {
  auto opts = intLabels();
  opts.halfBlocks = true;
  LineChart chart(4, 4, 0, 3, 0, 7, opts);
  chart.DrawLine(0, 7, 0, 7, kRed);  // top dot of the top left cell
  chart.DrawLine(1, 0, 1, 3, kRed);  // all four dots of the bottom left cell
  chart.DrawLine(3, 3, 3, 5, kRed);  // across the two halves of the right column
  EXPECT_EQ(plotOnly(chart), "▀▄\n█▀");
}

TEST(LineChartTest, RunesReplaceTheCell) {
  LineChart chart(6, 4, 0, 7, 0, 7, intLabels());  // 4 x 2 cells, 8 x 8 dots
  chart.DrawLine(0, 7, 7, 7, kRed);
  chart.DrawRune(2, 7, "●", kBlue);   // dot column 2: cell 1
  chart.DrawRune(7, 0, "中", kBlue);  // wide, in the last cell: does not fit
  chart.DrawRune(0, 0, "✕x", kBlue);  // only the first grapheme
  chart.DrawRune(0, 0, "✓", kBlue);   // replaces the earlier rune
  chart.DrawRune(5, 0, "中", kBlue);  // wide, covers cells 2 and 3
  chart.DrawRune(8, 0, "!", kBlue);   // outside
  chart.DrawRune(std::nan(""), 0, "!", kBlue);
  EXPECT_EQ(plotOnly(chart), "⠉●⠉⠉\n✓ 中");
  const std::string row = lines(chart.View())[0];
  EXPECT_NE(row.find("\x1b[38;2;0;0;255m●"), std::string::npos) << row;
}

TEST(LineChartTest, DegenerateRangesDrawInTheMiddle) {
  LineChart chart(4, 4, 5, 5, 2, 2, intLabels());  // 2 x 2 cells, 4 x 8 dots
  chart.DrawLine(5, 2, 5, 2, kRed);
  // Dot (1.5, 3.5) rounds to (2, 4): the top-left dot of the lower right cell.
  EXPECT_EQ(plotOnly(chart), "  \n ⠁");
}

struct SizeCase {
  int w, h;
};

class LineChartSizeTest : public ::testing::TestWithParam<SizeCase> {};

// Whatever the size, drawing is harmless and the view is h lines of w columns.
TEST_P(LineChartSizeTest, ViewHasTheRequestedSize) {
  const SizeCase& c = GetParam();
  LineChartOptions o = intLabels();
  o.yFormatter = [](int, double) { return std::string("wide-label"); };
  LineChart chart(c.w, c.h, 0, 1, 0, 1, o);
  chart.DrawAxes();
  chart.DrawLine(0, 0, 1, 1, kRed);
  chart.DrawRune(0.5, 0.5, "●", kRed);
  const std::string view = chart.View();
  if (c.h <= 0) {
    EXPECT_EQ(view, "");
    return;
  }
  const std::vector<std::string> ls = lines(view);
  ASSERT_EQ(static_cast<int>(ls.size()), c.h);
  for (const std::string& l : ls) EXPECT_EQ(Width(l), std::max(c.w, 0)) << view;
}

INSTANTIATE_TEST_SUITE_P(Sizes, LineChartSizeTest,
                         ::testing::Values(SizeCase{0, 0}, SizeCase{-3, -3}, SizeCase{1, 1},
                                           SizeCase{2, 2}, SizeCase{3, 3}, SizeCase{5, 2},
                                           SizeCase{2, 5}, SizeCase{11, 3}, SizeCase{12, 3},
                                           SizeCase{40, 12}));

}  // namespace
}  // namespace orvik::tui
