/*
 * Formats a metric value with compactFmt; a NaN or infinite value is also rendered in the theme's
 * failed-status colour.
 */
#include "monitor/view/value_text.h"

#include <cmath>

#include "monitor/view/colors.h"
#include "monitor/view/compact_fmt.h"
#include "tui/style.h"

namespace orvik::monitor {

std::string valueText(double v, Theme theme) {
  if (std::isfinite(v)) return compactFmt(v);
  return tui::Style().Foreground(statusColor("failed", theme)).Render(compactFmt(v));
}

}  // namespace orvik::monitor
