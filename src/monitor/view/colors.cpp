#include "monitor/view/colors.h"

#include "monitor/model/palette.h"

namespace orvik::monitor {

tui::Color borderColor() {
  return tui::Color::Hex(borderHex);
}

Theme themeOf(const Model& m) {
  if (m.background == BackgroundState::Unknown) return Theme::Unknown();
  return Theme(m.dark);
}

tui::Color titleColor(Theme theme) {
  if (theme.unknown) return tui::Color::TerminalDefault();
  return tui::Color::Hex(theme.dark ? "#c9c9c9" : "#3a3a3a");
}

tui::Color markColor(Theme theme) {
  if (theme.unknown) return tui::Color::TerminalDefault();
  return markerColor(theme.dark);
}

tui::Color statusColor(std::string_view status, bool dark) {
  if (status == "failed") return tui::Color::Hex(dark ? "#e66767" : "#e34948");
  if (status == "running") return tui::Color::Hex("#008300");
  if (status == "orphaned") return tui::Color::Hex("#d95926");
  if (status == "cancelled") return tui::Color::Hex(dark ? "#c98500" : "#b07400");
  if (status == "completed") return tui::Color::Hex(dark ? "#3987e5" : "#2a78d6");
  return borderColor();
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
