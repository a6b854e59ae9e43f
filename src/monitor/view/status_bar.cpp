#include "monitor/view/status_bar.h"

#include <fmt/format.h>

#include <cstdio>
#include <vector>

#include "monitor/view/colors.h"
#include "monitor/view/header.h"
#include "monitor/view/log_follow_label.h"
#include "monitor/view/panel.h"
#include "monitor/view/text.h"
#include "tui/blocks.h"
#include "tui/style.h"

namespace orvik::monitor {

namespace {

constexpr int selWidth = 24;

// The key column is 17 characters wide.
constexpr const char* helpLines[] = {
    "orvik monitor",
    "",
    "up/down or j/k   move in list/table",
    "tab / shift+tab  move focus",
    "enter            pin/unpin job",
    "left/right [ ]   pan x",
    "+/-/pgup/pgdn    zoom x",
    "t                return to live tail",
    "l                toggle log tail",
    "e                toggle event table",
    "s                toggle slowest-runs table",
    "mouse wheel      zoom chart under pointer",
    "mouse click      select job / set crosshair",
    "?                toggle this help",
    "q or ctrl+c      quit",
    "",
    "b                toggle bell on job end",
    "f                follow log tail",
    "/                filter jobs",
    "m                smoothing off/0.6/0.9",
    "L                log y axis (focused chart)",
    "a                x axis: step/time/clock",
};

// (foreground, background) of the status line.
std::pair<tui::Color, tui::Color> statusBarColors(bool dark) {
  if (dark) return {tui::Color::Hex("#e8eaed"), tui::Color::Hex("#3a3f45")};
  return {tui::Color::Hex("#20242a"), tui::Color::Hex("#dfe3e8")};
}

}  // namespace

std::string refreshAge(std::chrono::system_clock::time_point t,
                       std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  if (t == system_clock::time_point{}) return "–";
  auto d = duration_cast<nanoseconds>(now - t);
  if (d < nanoseconds(0)) d = nanoseconds(0);
  if (d < seconds(1)) return fmt::format("{}ms", duration_cast<milliseconds>(d).count());
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1fs", duration<double>(d).count());
  return buf;
}

std::string renderStatusBar(const Model& m, const layout& l) {
  std::vector<std::string> parts = {
      fmt::format("jobs: {}", m.jobs.size()),
      "sel: " + fitText(m.selectedJobID(), selWidth),
      "mode: " + m.mode,
  };
  if (m.staleSince) parts.emplace_back("stale");
  if (m.mode == "fallback") parts.emplace_back("fallback");
  if (m.warnings > 0) parts.push_back(fmt::format("warn: {}", m.warnings));
  if (m.malformed > 0) parts.push_back(fmt::format("malformed: {}", m.malformed));
  if (m.bell) parts.emplace_back("bell");
  if (m.follow.on && m.showLogs) parts.emplace_back(followLabel(m));
  parts.push_back("refresh " + refreshAge(m.lastRefresh, nowOf(m)) + " ago");
  parts.emplace_back("q quit · ? help");

  std::string line;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) line += " · ";
    line += parts[i];
  }
  const int w = l.lower.w;
  const auto [fgc, bgc] = statusBarColors(m.dark);
  std::string rule;
  for (int i = 0; i < w; ++i) rule += "─";
  return tui::Style().Foreground(borderColor()).Render(rule) + "\n" +
         tui::Style().Foreground(fgc).Background(bgc).Render(fillLine(line, w));
}

std::string renderHelp(const Model& m, const rect& r) {
  if (r.w < 20 || r.h < 8) return "help needs a larger window";
  std::vector<std::string> lines(std::begin(helpLines), std::end(helpLines));
  return panelBox(r, styledTitle("Help", themeOf(m)), tui::JoinVertical(lines));
}

}  // namespace orvik::monitor
