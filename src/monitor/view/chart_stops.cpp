// Where a drawn series stopped being finite: the points that are not drawn
// as lines, and the marks that say the line ended there.

#include <cmath>
#include <functional>

#include "monitor/view/charts.h"
#include "monitor/view/colors.h"

namespace orvik::monitor {

bool keepVisible(seriesPts& s, const Point& p) {
  if (std::isfinite(p.Y)) {
    s.pts.push_back(&p);
    return true;
  }
  const bool afterFinite =
      !s.pts.empty() && (s.nonFinite.empty() || std::less<>()(s.nonFinite.back(), s.pts.back()));
  if (afterFinite) s.stops.push_back({&p, s.pts.back()->Y});
  s.nonFinite.push_back(&p);
  return false;
}

const Point* seriesPts::latest() const {
  const Point* last = size() > 0 ? &at(size() - 1) : nullptr;
  if (nonFinite.empty()) return last;
  if (last == nullptr || std::less<>()(last, nonFinite.back())) return nonFinite.back();
  return last;
}

void drawStops(const Model& m, tui::LineChart& c, const seriesPts& s, double minY, double maxY) {
  if (s.stops.empty()) return;
  const tui::Style style = tui::Style().Bold().Foreground(statusColor("failed", themeOf(m)));
  for (const seriesPts::stop& st : s.stops) {
    const double v = st.at->Y;
    if (std::isnan(v)) {
      c.DrawRune(st.at->X, st.lastY, "◆", style);
    } else {
      c.DrawRune(st.at->X, v > 0 ? maxY : minY, v > 0 ? "▲" : "▼", style);
    }
  }
}

}  // namespace orvik::monitor
