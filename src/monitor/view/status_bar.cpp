/*
 * Builds the status line at the bottom of the screen and the help panel. renderStatusBar joins the
 * job count, selected job, mode and whichever flags apply with " · ", fills that line to the lower
 * pane's width on the status-line colours, and puts a border-coloured rule above it. renderHelp
 * turns the key table into a title and one line per binding, and spreads the lines over
 * side-by-side columns when they outnumber the panel's inner rows.
 */
#include "monitor/view/status_bar.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "monitor/model/key_table.h"
#include "monitor/view/colors.h"
#include "monitor/view/header.h"
#include "monitor/view/log_follow_label.h"
#include "monitor/view/panel.h"
#include "monitor/view/text.h"
#include "tui/blocks.h"
#include "tui/style.h"
#include "tui/width.h"

namespace orvik::monitor {

namespace {

constexpr int selWidth = 24;

// The key column of a help line is 17 characters wide.
constexpr std::size_t helpKeyColumn = 17;
// Blank columns between the help's columns.
constexpr const char* helpColumnGap = "   ";

// The title, a blank line, and a line per binding of the key table.
std::vector<std::string> helpLines() {
  std::vector<std::string> lines = {"orvik monitor", ""};
  for (const KeyBinding& b : keyBindings()) {
    if (b.label.empty() && b.help.empty()) continue;
    // A newBlock binding starts a new group, set off by an empty line.
    if (b.newBlock) lines.emplace_back();
    std::string line(b.label);
    // The key column is padded by bytes, not columns, to 17; a longer label stays whole and pushes
    // its help text right.
    if (line.size() < helpKeyColumn) line.resize(helpKeyColumn, ' ');
    line += b.help;
    lines.push_back(std::move(line));
  }
  return lines;
}

// The lines in columns of `height` lines, as many whole columns as fit in
// `width` (always the first).
std::string helpColumns(const std::vector<std::string>& lines, int height, int width) {
  std::vector<std::string> blocks;
  int used = 0;
  // Columns take height consecutive lines each: 30 lines at height 12 make columns of 12, 12 and
  // 6.
  for (std::size_t from = 0; from < lines.size(); from += static_cast<std::size_t>(height)) {
    const auto to = std::min(lines.size(), from + static_cast<std::size_t>(height));
    std::string column = tui::JoinVertical({lines.begin() + static_cast<std::ptrdiff_t>(from),
                                            lines.begin() + static_cast<std::ptrdiff_t>(to)});
    const int w = tui::Width(column);
    if (!blocks.empty()) {
      // The first column is kept even when wider than width; a later one joins only when it fits
      // with its gap, and the first that does not ends the loop.
      if (used + tui::Width(helpColumnGap) + w > width) break;
      blocks.emplace_back(helpColumnGap);
      used += tui::Width(helpColumnGap);
    }
    blocks.push_back(std::move(column));
    used += w;
  }
  return blocks.size() == 1 ? blocks.front() : tui::JoinHorizontal(blocks);
}

}  // namespace

std::string refreshAge(std::chrono::system_clock::time_point t,
                       std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  // A zero time point means no refresh yet.
  if (t == system_clock::time_point{}) return "–";
  auto d = duration_cast<nanoseconds>(now - t);
  if (d < nanoseconds(0)) d = nanoseconds(0);
  // Under a second shows whole milliseconds ("250ms"); from then on, seconds with one decimal, so
  // 2.34 s reads "2.3s".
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
  if (m.bell.on) parts.emplace_back("bell");
  // The follow label needs the logs on screen as well as following on.
  if (m.follow.on && m.showLogs) parts.emplace_back(followLabel(m));
  if (!m.choices.note.empty()) parts.push_back(m.choices.note);
  parts.push_back("refresh " + refreshAge(m.lastRefresh, nowOf(m)) + " ago");
  parts.emplace_back("q quit · ? help");

  std::string line;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) line += " · ";
    line += parts[i];
  }
  const int w = l.lower.w;
  const Theme theme = themeOf(m);
  const Palette& p = paletteOf(theme);
  std::string rule;
  for (int i = 0; i < w; ++i) rule += "─";
  return tui::Style().Foreground(borderColor(theme)).Render(rule) + "\n" +
         tui::Style()
             .Foreground(p.statusLineFg)
             .Background(p.statusLineBg)
             .Render(fillLine(line, w));
}

std::string renderHelp(const Model& m, const rect& r) {
  // Below 20 x 8 the result is a bare message, not a framed panel.
  if (r.w < 20 || r.h < 8) return "help needs a larger window";
  const std::vector<std::string> lines = helpLines();
  const int innerH = r.h - 2;
  // What does not fit under the title goes on in columns to the right.
  const std::string content = static_cast<int>(lines.size()) <= innerH
                                  ? tui::JoinVertical(lines)
                                  : helpColumns(lines, innerH, r.w - 2);
  return panelBox(r, styledTitle("Help", themeOf(m)), content, themeOf(m));
}

}  // namespace orvik::monitor
