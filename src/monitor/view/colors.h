#pragma once
// The colours and glyphs shared by the panels.

#include <string>
#include <string_view>

#include "monitor/model/model.h"
#include "tui/color.h"
#include "tui/style.h"

namespace orvik::monitor {

// The background the colours are chosen for. On an unknown background the
// light-background colours are used, except those that read on one
// background only (near-black titles, near-white marks): they are drawn in
// the terminal's default foreground, which reads on its own background.
struct Theme {
  bool dark = false;
  bool unknown = false;

  // A known background, dark or light.
  Theme(bool dark) : dark(dark) {}  // NOLINT(google-explicit-constructor)
  static Theme Unknown() {
    Theme t(false);
    t.unknown = true;
    return t;
  }
};

// The model's background: known (or still awaited, when nothing is drawn
// yet) gives its `dark` flag.
Theme themeOf(const Model& m);

// Panel border, and the neutral grey of several panels, in both themes.
inline constexpr const char* borderHex = "#8b8b8b";

tui::Color borderColor();
// Panel titles (always bold): light grey on dark backgrounds, dark grey on
// light, the terminal's default foreground on an unknown one.
tui::Color titleColor(Theme theme);
// Chart marks (last point, crosshair): white, or the terminal's default
// foreground on an unknown background.
tui::Color markColor(Theme theme);
// By the exact status text; anything else, "" included, is the neutral grey.
tui::Color statusColor(std::string_view status, bool dark);
// One glyph per status; anything else is "?".
std::string statusIcon(std::string_view status);

std::string styledTitle(std::string_view title, Theme theme);

}  // namespace orvik::monitor
