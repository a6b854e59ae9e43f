/*
 * Turns the model's display state into a Theme, and a Theme into the colours, styles and glyphs
 * the panels draw with. themeOf is the only function that reads the model; the others take its
 * Theme and look their value up in paletteOf, so panels given the same Theme get matching colours.
 */
#include "monitor/view/colors.h"

#include <algorithm>

#include "monitor/model/palette.h"

namespace orvik::monitor {

Theme themeOf(const Model& m) {
  // An unknown background gets Theme::Unknown() whatever m.dark holds; only a known background
  // lets the dark flag pick the theme.
  Theme theme = m.background == BackgroundState::Unknown ? Theme::Unknown() : Theme(m.dark);
  // Only the 8- and 16-colour profiles count as basic; any other profile leaves basic false.
  theme.basic = m.profile == tui::ColorProfile::Ansi8 || m.profile == tui::ColorProfile::Ansi16;
  theme.console = m.consoleFont;
  return theme;
}

tui::Color borderColor(Theme theme) {
  return paletteOf(theme).border;
}

tui::Color titleColor(Theme theme) {
  return paletteOf(theme).title;
}

tui::Color markColor(Theme theme) {
  return paletteOf(theme).mark;
}

tui::Color statusColor(std::string_view status, Theme theme) {
  const StatusColors& c = paletteOf(theme).status;
  if (status == "failed") return c.failed;
  if (status == "running") return c.running;
  if (status == "orphaned") return c.orphaned;
  if (status == "cancelled") return c.cancelled;
  if (status == "completed") return c.completed;
  return c.other;
}

tui::Style slotStyle(int slot, Theme theme) {
  const SlotColors& c =
      paletteOf(theme).slots[static_cast<std::size_t>(std::clamp(slot, 0, NumPaletteSlots - 1))];
  tui::Style style = tui::Style().Foreground(c.fg);
  return c.bg.set ? style.Background(c.bg) : style;
}

tui::Style selectedStyle(Theme theme) {
  const Palette& p = paletteOf(theme);
  return tui::Style().Bold(p.selectedBold).Foreground(p.selectedFg).Background(p.selectedBg);
}

std::string statusIcon(std::string_view status) {
  if (status == "failed") return "✗";
  if (status == "running") return "●";
  if (status == "orphaned") return "!";
  if (status == "cancelled") return "■";
  if (status == "completed") return "✓";
  return "?";
}

namespace {

// Bold in titleColor: the style of every ordinary panel title.
tui::Style titleStyle(Theme theme) {
  return tui::Style().Bold().Foreground(titleColor(theme));
}

}  // namespace

std::string styledTitle(std::string_view title, Theme theme) {
  return titleStyle(theme).Render(title);
}

}  // namespace orvik::monitor
