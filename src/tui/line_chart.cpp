#include "tui/line_chart.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "tui/text_scanner.h"
#include "tui/width.h"

namespace orvik::tui {

namespace {

constexpr int kDotsPerCellX = 2;
constexpr int kDotsPerCellY = 4;
constexpr std::uint16_t kNoStyle = 0xFFFF;
constexpr std::size_t kMaxStyles = kNoStyle;

// Unicode braille: bit i of the offset from U+2800 raises dot i + 1, which
// are numbered down the left column (1, 2, 3, 7) and then the right one
// (4, 5, 6, 8).
constexpr std::uint8_t kDotBit[kDotsPerCellY][kDotsPerCellX] = {
    {0x01, 0x08},
    {0x02, 0x10},
    {0x04, 0x20},
    {0x40, 0x80},
};

void appendBraille(std::string& out, std::uint8_t bits) {
  // U+2800 + bits is always three bytes: E2, A0 | bits >> 6, 80 | low six bits.
  out.push_back(static_cast<char>(0xE2));
  out.push_back(static_cast<char>(0xA0 | (bits >> 6)));
  out.push_back(static_cast<char>(0x80 | (bits & 0x3F)));
}

// The half block lit by a cell's dots: the upper two dot rows make the upper
// half, the lower two the lower half.
void appendHalfBlock(std::string& out, std::uint8_t bits) {
  constexpr std::uint8_t upper = kDotBit[0][0] | kDotBit[0][1] | kDotBit[1][0] | kDotBit[1][1];
  constexpr std::uint8_t lower = kDotBit[2][0] | kDotBit[2][1] | kDotBit[3][0] | kDotBit[3][1];
  const bool top = (bits & upper) != 0, bottom = (bits & lower) != 0;
  out += top && bottom ? "█" : (top ? "▀" : "▄");
}

// Labels are placed on one row; a line break or tab in one would break the
// grid.
std::string singleLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return text;
}

std::string defaultFormat(int, double v) {
  return fmt::format("{:g}", v);
}

// Linear position of v in [lo, hi] scaled to [0, extent]. A range that is
// empty or not finite puts everything in the middle. Finite bounds whose
// span overflows (-1e308 to 1e308) are scaled at half size.
double scale(double v, double lo, double hi, int extent) {
  const double span = hi - lo;
  // The usual range first, where this is one short expression.
  if (std::isfinite(span) && span != 0) return (v - lo) / span * extent;
  if (std::isinf(span) && std::isfinite(lo) && std::isfinite(hi)) {
    return (v / 2 - lo / 2) / (hi / 2 - lo / 2) * extent;
  }
  return extent / 2.0;
}

// The label value i/n of the way from lo to hi. Near the largest double the
// plain form overflows ((hi - lo) * i passes it); std::lerp stays between
// the bounds.
double labelValue(double lo, double hi, int i, int n) {
  const double v = lo + (hi - lo) * i / n;
  if (std::isfinite(v) || !std::isfinite(lo) || !std::isfinite(hi)) return v;
  return std::lerp(lo, hi, static_cast<double>(i) / n);
}

int roundToDot(double v, int limit) {
  const auto i = static_cast<long long>(std::floor(v + 0.5));
  return static_cast<int>(std::clamp<long long>(i, 0, limit - 1));
}

// Liang-Barsky: shrinks the segment to the part inside [xmin, xmax] x
// [ymin, ymax]. A coordinate cut at an edge is set to the edge itself rather
// than interpolated, so a level or upright line with far-away ends (1e300)
// keeps its exact position instead of drowning in rounding.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, double xmin, double xmax,
                 double ymin, double ymax) {
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
  const double edge[4] = {xmin, xmax, ymin, ymax};
  double t0 = 0.0, t1 = 1.0;
  int e0 = -1, e1 = -1;  // the edge that set t0 / t1
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;  // parallel to this edge and outside it
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return false;
      if (t > t0) {
        t0 = t;
        e0 = i;
      }
    } else {
      if (t < t0) return false;
      if (t < t1) {
        t1 = t;
        e1 = i;
      }
    }
  }
  const double sx = x0, sy = y0;
  if (e0 >= 0) {
    x0 = e0 < 2 ? edge[e0] : sx + t0 * dx;
    y0 = e0 >= 2 ? edge[e0] : sy + t0 * dy;
  }
  if (e1 >= 0) {
    x1 = e1 < 2 ? edge[e1] : sx + t1 * dx;
    y1 = e1 >= 2 ? edge[e1] : sy + t1 * dy;
  }
  return true;
}

}  // namespace

LineChart::LineChart(int w, int h, double minX, double maxX, double minY, double maxY,
                     LineChartOptions opts)
    : w_(std::max(w, 0)),
      h_(std::max(h, 0)),
      minX_(minX),
      maxX_(maxX),
      minY_(minY),
      maxY_(maxY),
      opts_(std::move(opts)) {
  opts_.xStep = std::max(opts_.xStep, 1);
  opts_.yStep = std::max(opts_.yStep, 1);
  if (!opts_.xFormatter) opts_.xFormatter = defaultFormat;
  if (!opts_.yFormatter) opts_.yFormatter = defaultFormat;
  // Styles are applied to runs of cells that are already the right width.
  opts_.axisStyle = opts_.axisStyle.MaxWidth(-1);
  opts_.labelStyle = opts_.labelStyle.MaxWidth(-1);
  opts_.lineStyle = opts_.lineStyle.MaxWidth(-1);
  buildLabels();
  // Spans that are not finite, or empty, take scale's other rules.
  const double spanX = maxX_ - minX_;
  const double spanY = minY_ - maxY_;
  spanX_ = std::isfinite(spanX) ? spanX : 0;
  spanY_ = std::isfinite(spanY) ? spanY : 0;
  if (hasPlot()) {
    const auto cells = static_cast<std::size_t>(graphW_) * static_cast<std::size_t>(graphH_);
    dots_.assign(cells, 0);
    cellStyle_.assign(cells, kNoStyle);
  }
}

void LineChart::buildLabels() {
  graphH_ = h_ - 2;
  if (graphH_ > 0) {
    yLabels_.assign(static_cast<std::size_t>(graphH_), std::string());
    int index = 0;
    auto place = [&](int rowFromTop, double v) {
      std::string text = singleLine(opts_.yFormatter(index++, v));
      labelWidth_ = std::max(labelWidth_, Width(text));
      yLabels_[static_cast<std::size_t>(rowFromTop)] = std::move(text);
    };
    if (opts_.yTicks.empty()) {
      for (int r = 0; r < graphH_; r += opts_.yStep) {
        place(graphH_ - 1 - r, graphH_ == 1 ? minY_ : labelValue(minY_, maxY_, r, graphH_ - 1));
      }
    } else {
      const int dotsH = graphH_ * kDotsPerCellY;
      for (const double v : opts_.yTicks) {
        if (!(std::min(minY_, maxY_) <= v && v <= std::max(minY_, maxY_))) continue;
        const double dy = scale(v, maxY_, minY_, dotsH - 1);
        if (!std::isfinite(dy)) continue;
        const int row = roundToDot(dy, dotsH) / kDotsPerCellY;
        if (yLabels_[static_cast<std::size_t>(row)].empty()) place(row, v);
      }
    }
  }
  graphW_ = w_ - (labelWidth_ + 1);
  if (graphW_ <= 0 || graphH_ <= 0) return;

  // X labels start at their column and keep at least one blank column
  // between neighbours; one that would overlap or run off the edge is left out.
  int cursor = 0;
  int index = 0;
  for (int c = 0; c < graphW_; c += opts_.xStep, ++index) {
    if (c > 0 && c <= cursor) continue;
    const double v = graphW_ == 1 ? minX_ : labelValue(minX_, maxX_, c, graphW_ - 1);
    const std::string text = singleLine(opts_.xFormatter(index, v));
    const int tw = Width(text);
    if (c + tw > graphW_) continue;
    xLabels_.append(static_cast<std::size_t>(c - xLabelsWidth_), ' ');
    xLabels_ += text;
    xLabelsWidth_ = c + tw;
    cursor = xLabelsWidth_;
  }
}

void LineChart::DrawAxes() {
  axes_ = true;
}

inline bool LineChart::toDot(double x, double y, double& dx, double& dy) const {
  // The usual ranges by scale's own expression, with the spans found once.
  dx = spanX_ != 0 ? (x - minX_) / spanX_ * (graphW_ * kDotsPerCellX - 1)
                   : scale(x, minX_, maxX_, graphW_ * kDotsPerCellX - 1);
  dy = spanY_ != 0 ? (y - maxY_) / spanY_ * (graphH_ * kDotsPerCellY - 1)
                   : scale(y, maxY_, minY_, graphH_ * kDotsPerCellY - 1);
  return std::isfinite(dx) && std::isfinite(dy);
}

std::uint16_t LineChart::styleIndex(const Style& style) {
  if (lastStyle_ < styles_.size() && styles_[lastStyle_] == style) return lastStyle_;
  for (std::size_t i = 0; i < styles_.size(); ++i) {
    if (styles_[i] == style) {
      lastStyle_ = static_cast<std::uint16_t>(i);
      return lastStyle_;
    }
  }
  if (styles_.size() >= kMaxStyles) return lastStyle_;  // absurdly many: reuse one
  styles_.push_back(style.MaxWidth(-1));
  lastStyle_ = static_cast<std::uint16_t>(styles_.size() - 1);
  return lastStyle_;
}

void LineChart::DrawLine(double x1, double y1, double x2, double y2) {
  DrawLine(x1, y1, x2, y2, opts_.lineStyle);
}

void LineChart::DrawLine(double x1, double y1, double x2, double y2, const Style& style) {
  if (!hasPlot()) return;
  double ax, ay, bx, by;
  if (!toDot(x1, y1, ax, ay) || !toDot(x2, y2, bx, by)) return;
  const int dotsW = graphW_ * kDotsPerCellX;
  const int dotsH = graphH_ * kDotsPerCellY;
  // Clip before stepping, so a segment far outside costs nothing and one
  // crossing the area steps only over the visible part. The box reaches half
  // a dot beyond the edge dots: that is where rounding lands on them.
  if (!clipSegment(ax, ay, bx, by, -0.5, dotsW - 0.5, -0.5, dotsH - 0.5)) return;
  int x = roundToDot(ax, dotsW);
  int y = roundToDot(ay, dotsH);
  const int xEnd = roundToDot(bx, dotsW);
  const int yEnd = roundToDot(by, dotsH);

  plotLine(x, y, xEnd, yEnd, styleIndex(style));
}

inline void LineChart::plotLine(int x, int y, int xEnd, int yEnd, std::uint16_t st) {
  const int stepX = x < xEnd ? 1 : -1;
  const int stepY = y < yEnd ? 1 : -1;
  const int dx = std::abs(xEnd - x);
  const int dy = -std::abs(yEnd - y);
  int err = dx + dy;
  const auto cols = static_cast<std::size_t>(graphW_);
  for (;;) {
    // Both are inside the grid, never negative: unsigned division is a shift.
    const auto ux = static_cast<unsigned>(x);
    const auto uy = static_cast<unsigned>(y);
    const std::size_t cell = (uy / kDotsPerCellY) * cols + ux / kDotsPerCellX;
    dots_[cell] |= kDotBit[uy % kDotsPerCellY][ux % kDotsPerCellX];
    cellStyle_[cell] = st;
    if (x == xEnd && y == yEnd) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += stepX;
    }
    if (e2 <= dx) {
      err += dx;
      y += stepY;
    }
  }
}

inline LineChart::pathDot LineChart::toPathDot(std::pair<double, double> p) const {
  pathDot d;
  d.finite = toDot(p.first, p.second, d.x, d.y);
  if (!d.finite) return d;
  const int dotsW = graphW_ * kDotsPerCellX;
  const int dotsH = graphH_ * kDotsPerCellY;
  // Inside the clipping box of DrawLine a line between two such points is
  // left as it is, so the rounding of each end can be done once here.
  d.inside = d.x >= -0.5 && d.x <= dotsW - 0.5 && d.y >= -0.5 && d.y <= dotsH - 0.5;
  if (d.inside) {
    // roundToDot without its floor call: from -0.5 up, v + 0.5 is not
    // negative, where truncating is flooring.
    d.dotX = std::min(static_cast<int>(d.x + 0.5), dotsW - 1);
    d.dotY = std::min(static_cast<int>(d.y + 0.5), dotsH - 1);
  }
  return d;
}

inline void LineChart::drawPathLine(const pathDot& a, const pathDot& b, const Style& style,
                                    int& styleAt) {
  if (!a.finite || !b.finite) return;
  int x = a.dotX, y = a.dotY, xEnd = b.dotX, yEnd = b.dotY;
  if (!a.inside || !b.inside) {
    const int dotsW = graphW_ * kDotsPerCellX;
    const int dotsH = graphH_ * kDotsPerCellY;
    double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    if (!clipSegment(ax, ay, bx, by, -0.5, dotsW - 0.5, -0.5, dotsH - 0.5)) return;
    x = roundToDot(ax, dotsW);
    y = roundToDot(ay, dotsH);
    xEnd = roundToDot(bx, dotsW);
    yEnd = roundToDot(by, dotsH);
  }
  if (styleAt < 0) styleAt = styleIndex(style);
  plotLine(x, y, xEnd, yEnd, static_cast<std::uint16_t>(styleAt));
}

void LineChart::drawGatheredPath(const Style& style) {
  int styleAt = -1;  // looked up when the first line lands, as DrawLine does
  pathDot prev = toPathDot(path_.front());
  for (std::size_t i = 1; i < path_.size(); ++i) {
    const pathDot cur = toPathDot(path_[i]);
    drawPathLine(prev, cur, style, styleAt);
    prev = cur;
  }
  drawPathLine(prev, prev, style, styleAt);
}

void LineChart::DrawRune(double x, double y, std::string_view glyph, const Style& style) {
  if (!hasPlot() || !std::isfinite(x) || !std::isfinite(y)) return;
  double fx, fy;
  if (!toDot(x, y, fx, fy)) return;
  const int dotsW = graphW_ * kDotsPerCellX;
  const int dotsH = graphH_ * kDotsPerCellY;
  if (fx < -0.5 || fx > dotsW - 0.5 || fy < -0.5 || fy > dotsH - 0.5) return;
  const int col = roundToDot(fx, dotsW) / kDotsPerCellX;
  const int row = roundToDot(fy, dotsH) / kDotsPerCellY;

  // The first grapheme that takes room; escape sequences are dropped, the
  // style colours the cell.
  std::string text = " ";
  bool wide = false;
  TextScanner scanner(glyph);
  for (TextToken t = scanner.Next(); t.kind != TextToken::Kind::End; t = scanner.Next()) {
    if (t.kind == TextToken::Kind::Cluster && t.width > 0) {
      text = std::string(glyph.substr(t.begin, t.end - t.begin));
      wide = t.width == 2;
      break;
    }
  }
  if (wide && col + 1 >= graphW_) return;

  const auto cells = static_cast<std::size_t>(graphW_) * static_cast<std::size_t>(graphH_);
  if (runeAt_.empty()) runeAt_.assign(cells, -1);
  const std::size_t cell = static_cast<std::size_t>(row) * graphW_ + static_cast<std::size_t>(col);
  const std::uint16_t st = styleIndex(style);
  if (runeAt_[cell] >= 0) {
    runes_[static_cast<std::size_t>(runeAt_[cell])] = Rune{std::move(text), st, wide};
  } else {
    runeAt_[cell] = static_cast<std::int32_t>(runes_.size());
    runes_.push_back(Rune{std::move(text), st, wide});
  }
}

void LineChart::renderPlotRow(std::string& out, int row) const {
  std::string run;
  std::uint16_t runStyle = kNoStyle;
  auto flush = [&]() {
    if (run.empty()) return;
    if (runStyle == kNoStyle) {
      out += run;
    } else {
      out += styles_[runStyle].Render(run);
    }
    run.clear();
  };
  const std::size_t base = static_cast<std::size_t>(row) * graphW_;
  for (int col = 0; col < graphW_; ++col) {
    const std::size_t cell = base + static_cast<std::size_t>(col);
    std::uint16_t st = kNoStyle;
    const Rune* rune = nullptr;
    if (!runeAt_.empty() && runeAt_[cell] >= 0) {
      rune = &runes_[static_cast<std::size_t>(runeAt_[cell])];
      st = rune->style;
    } else if (dots_[cell] != 0) {
      st = cellStyle_[cell];
    }
    if (st != runStyle) {
      flush();
      runStyle = st;
    }
    if (rune != nullptr) {
      run += rune->glyph;
      if (rune->wide) ++col;  // the glyph covers the next cell too
    } else if (dots_[cell] != 0) {
      if (opts_.halfBlocks) {
        appendHalfBlock(run, dots_[cell]);
      } else {
        appendBraille(run, dots_[cell]);
      }
    } else {
      run.push_back(' ');
    }
  }
  flush();
}

std::string LineChart::View() const {
  std::string out;
  if (h_ == 0) return out;
  if (!hasPlot()) {
    const std::string blank(static_cast<std::size_t>(w_), ' ');
    for (int r = 0; r < h_; ++r) {
      if (r > 0) out.push_back('\n');
      out += blank;
    }
    return out;
  }
  out.reserve(static_cast<std::size_t>(h_) * (static_cast<std::size_t>(w_) * 3 + 64));
  const auto labelW = static_cast<std::size_t>(labelWidth_);
  for (int row = 0; row < graphH_; ++row) {
    if (axes_) {
      const std::string& label = yLabels_[static_cast<std::size_t>(row)];
      const int lw = label.empty() ? 0 : Width(label);
      out.append(static_cast<std::size_t>(labelWidth_ - lw), ' ');
      if (!label.empty()) out += opts_.labelStyle.Render(label);
      out += opts_.axisStyle.Render("│");
    } else {
      out.append(labelW + 1, ' ');
    }
    renderPlotRow(out, row);
    out.push_back('\n');
  }
  if (axes_) {
    std::string axis = "└";
    for (int c = 0; c < graphW_; ++c) axis += "─";
    out.append(labelW, ' ');
    out += opts_.axisStyle.Render(axis);
    out.push_back('\n');
    out.append(labelW + 1, ' ');
    if (!xLabels_.empty()) out += opts_.labelStyle.Render(xLabels_);
    out.append(static_cast<std::size_t>(graphW_ - xLabelsWidth_), ' ');
  } else {
    out.append(static_cast<std::size_t>(w_), ' ');
    out.push_back('\n');
    out.append(static_cast<std::size_t>(w_), ' ');
  }
  return out;
}

}  // namespace orvik::tui
