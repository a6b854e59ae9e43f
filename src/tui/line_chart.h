#pragma once
// A line chart drawn with braille dots: each character cell holds a 2 x 4 grid
// of dots, so lines get twice the horizontal and four times the vertical
// resolution of the text grid.
//
// Geometry of a w x h chart:
//   columns [0, labelWidth)       Y labels, right-aligned, as wide as the widest
//   column  labelWidth            the Y axis line
//   columns [labelWidth + 1, w)   the plotting area, GraphWidth() cells
//   rows    [0, h - 2)            the plotting area
//   row     h - 2                 the X axis line
//   row     h - 1                 the X labels
// Data maps linearly: minX on the first plotting column, maxX on the last,
// minY on the bottom plotting row, maxY on the top one. The ranges are fixed.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tui/style.h"

namespace orvik::tui {

struct LineChartOptions {
  // An X label about every xStep columns, a Y label every yStep rows counted
  // up from the X axis. Values below 1 count as 1.
  int xStep = 1, yStep = 1;
  // When not empty, Y labels sit only on the rows that draw these values
  // (those inside the range), instead of every yStep rows; a value whose row
  // already holds a label is skipped.
  std::vector<double> yTicks;
  // Called with the label's ordinal and the data value at its column or row.
  // When unset, values are printed with "%g".
  std::function<std::string(int index, double value)> xFormatter, yFormatter;
  Style axisStyle, labelStyle, lineStyle;
  // Each cell's dots shown as half blocks (▀ ▄ █) instead of braille, for a
  // font that has no braille (the Linux console's): a cell's upper two dot
  // rows light its upper half, the lower two its lower half.
  bool halfBlocks = false;
};

class LineChart {
 public:
  // A chart whose plotting area is empty (too small a size) draws nothing and
  // renders as blank lines.
  LineChart(int w, int h, double minX, double maxX, double minY, double maxY,
            LineChartOptions opts);

  // The axis lines and labels; without this call their area stays blank.
  void DrawAxes();

  // A line between two data points. Dots outside the plotting area are
  // dropped; a line from a point to itself sets one dot; non-finite
  // coordinates draw nothing. Every cell the line passes takes its style.
  void DrawLine(double x1, double y1, double x2, double y2, const Style& style);
  void DrawLine(double x1, double y1, double x2, double y2);  // in the options' line style

  // The lines from each of n points to the next, then from the last point to
  // itself: exactly the dots and styles of those DrawLine calls in that
  // order, with each point converted to the dot grid once. xy(i) gives point
  // i as a pair of data coordinates.
  template <class XY>
  void DrawPath(std::size_t n, XY&& xy, const Style& style) {
    if (!hasPlot() || n == 0) return;
    // Gathered first, so that the walk below is one loop of its own with the
    // conversion and the stepping inlined.
    path_.resize(n);
    for (std::size_t i = 0; i < n; ++i) path_[i] = xy(i);
    drawGatheredPath(style);
  }

  // One character (the first visible grapheme of glyph) replacing the cell
  // that holds the data point, drawn over any dots there, later lines
  // included. A two-column glyph also covers the cell to its right and is
  // dropped when there is none.
  void DrawRune(double x, double y, std::string_view glyph, const Style& style);

  int GraphWidth() const { return graphW_; }
  int GraphHeight() const { return graphH_; }
  int LabelWidth() const { return labelWidth_; }

  // h lines of w columns, joined by "\n".
  std::string View() const;

 private:
  struct Rune {
    std::string glyph;
    std::uint16_t style;
    bool wide;
  };

  // A point on the dot grid, not rounded; where it lies inside the area
  // that rounds onto a dot, also the dot it rounds to.
  struct pathDot {
    double x = 0, y = 0;
    int dotX = 0, dotY = 0;
    bool finite = false;
    bool inside = false;
  };

  bool hasPlot() const { return graphW_ > 0 && graphH_ > 0; }
  pathDot toPathDot(std::pair<double, double> p) const;
  // DrawPath over the points in path_.
  void drawGatheredPath(const Style& style);
  void drawPathLine(const pathDot& a, const pathDot& b, const Style& style, int& styleAt);
  // Sets the dots from (x, y) to (xEnd, yEnd), all inside the grid.
  void plotLine(int x, int y, int xEnd, int yEnd, std::uint16_t st);
  // Data point to dot-grid coordinates (not rounded, not clipped).
  bool toDot(double x, double y, double& dx, double& dy) const;
  std::uint16_t styleIndex(const Style& style);
  void buildLabels();
  void renderPlotRow(std::string& out, int row) const;

  int w_, h_;
  double minX_, maxX_, minY_, maxY_;
  // maxX - minX and minY - maxY (rows count down), or 0 when not finite.
  double spanX_ = 0, spanY_ = 0;
  LineChartOptions opts_;
  int labelWidth_ = 0;
  int graphW_ = 0, graphH_ = 0;
  bool axes_ = false;

  std::vector<std::string> yLabels_;  // per plotting row, top first; empty when none
  std::string xLabels_;               // the X label row inside the plotting columns
  int xLabelsWidth_ = 0;

  std::vector<std::uint8_t> dots_;        // braille bits per plotting cell
  std::vector<std::uint16_t> cellStyle_;  // index into styles_ per plotting cell
  std::vector<Style> styles_;             // distinct line and rune styles, in first use order
  std::uint16_t lastStyle_ = 0;
  std::vector<std::int32_t>
      runeAt_;  // index into runes_ per cell, -1 for none; sized on first rune
  std::vector<Rune> runes_;
  std::vector<std::pair<double, double>> path_;  // DrawPath's points, kept for the next path
};

}  // namespace orvik::tui
