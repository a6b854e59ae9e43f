#pragma once
// The colours and glyphs shared by the panels.

#include <string>
#include <string_view>

#include "monitor/model/model.h"
#include "monitor/view/palettes.h"
#include "tui/color.h"
#include "tui/style.h"

namespace orvik::monitor {

// The model's background: known (or still awaited, when nothing is drawn
// yet) gives its `dark` flag; with what the terminal can show.
Theme themeOf(const Model& m);

// Panel border, and the neutral grey of several panels.
tui::Color borderColor(Theme theme);
// Panel titles (always bold): light grey on dark backgrounds, dark grey on
// light, the terminal's default foreground on an unknown one and with few
// colours.
tui::Color titleColor(Theme theme);
// Chart marks (last point, crosshair): white or near-black, or the
// terminal's default foreground as titles are.
tui::Color markColor(Theme theme);
// By the exact status text; anything else, "" included, is the neutral grey.
tui::Color statusColor(std::string_view status, Theme theme);
// A job's line and legend in the chart slot's colours.
tui::Style slotStyle(int slot, Theme theme);
// The selected job's block in the jobs panel.
tui::Style selectedStyle(Theme theme);
// One glyph per status; anything else is "?".
std::string statusIcon(std::string_view status);

std::string styledTitle(std::string_view title, Theme theme);

}  // namespace orvik::monitor
