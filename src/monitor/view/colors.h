#pragma once
// The colours and glyphs shared by the panels.

#include <string>
#include <string_view>

#include "tui/color.h"
#include "tui/style.h"

namespace orvik::monitor {

// Panel border, and the neutral grey of several panels, in both themes.
inline constexpr const char* borderHex = "#8b8b8b";

tui::Color borderColor();
// Panel titles (always bold): light grey on dark backgrounds, dark grey on light.
tui::Color titleColor(bool dark);
// By the exact status text; anything else, "" included, is the neutral grey.
tui::Color statusColor(std::string_view status, bool dark);
// One glyph per status; anything else is "?".
std::string statusIcon(std::string_view status);

std::string styledTitle(std::string_view title, bool dark);

}  // namespace orvik::monitor
