#include "monitor/view/lower_panes.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "json/json.h"
#include "monitor/model/log_follow.h"
#include "monitor/model/lower_scroll.h"
#include "monitor/model/lower_search.h"
#include "monitor/view/colors.h"
#include "monitor/view/header.h"
#include "monitor/view/log_follow_label.h"
#include "monitor/view/pad_right.h"
#include "monitor/view/panel.h"
#include "monitor/view/query_input_line.h"
#include "monitor/view/search_marks.h"
#include "monitor/view/text.h"
#include "monitor/view/warnings_pane.h"
#include "tui/blocks.h"
#include "tui/style.h"

namespace orvik::monitor {

namespace {

constexpr const char* hintText = "press e: event table · l: log tail · s: slowest runs · ?: help";
constexpr const char* slowestTitle = "Slowest runs · top 20 by runtime";
constexpr int slowestCount = 20;

// Event table columns. The reserve is 4 less than the fixed columns and
// separators take (12 + 6 + 10 + 7 + 5), so full rows overrun the pane by up
// to 4 columns and the pane's edge cuts the end of the data column.
constexpr int timeW = 12;
constexpr int typeW = 10;
constexpr int levelW = 7;
constexpr int eventReserveW = 36;
constexpr int minMessageDataW = 12;

// Whether an inner width leaves the message and data columns enough room.
bool fitsEventTable(int w) {
  return w > 0 && w - eventReserveW >= minMessageDataW;
}

// Slowest-runs columns.
constexpr int jobIDW = 20;
constexpr int statusW = 9;
constexpr int runtimeW = 9;

std::string slowestRow(std::string_view job, std::string_view status, std::string_view runtime,
                       std::string_view name) {
  return padRight(job, jobIDW) + " " + padRight(status, statusW) + " " +
         padRight(runtime, runtimeW) + " " + std::string(name);
}

std::string runtimeText(const JobSummary& j) {
  return formatAgeOfSeconds(DurationSeconds(j).value_or(0));
}

std::string renderLogs(const Model& m, const rect& r);

// The matches of the lower pane's search, with the counter added to the
// pane's title.
struct Found {
  std::vector<std::size_t> lines;
  int current = -1;
  bool isCurrent(std::size_t line) const {
    return current >= 0 && static_cast<std::size_t>(current) < lines.size() &&
           lines[static_cast<std::size_t>(current)] == line;
  }
};

Found findMatches(const Model& m, std::string& title) {
  Found f;
  if (m.search.query.empty()) return f;
  f.lines = lowerMatches(m);
  f.current = m.search.current;
  title += matchCounter(m.search.query, f.current, f.lines.size());
  return f;
}

// The index range [start, end) of count lines that renderScrollPane shows.
std::pair<std::size_t, std::size_t> scrollWindow(const Model& m, std::size_t count, const rect& r);

// The pane frame around lines already cut to what it shows.
std::string framePane(const Model& m, std::string_view title, const std::vector<std::string>& shown,
                      const rect& r);

}  // namespace

std::string renderLower(const Model& m, const rect& r) {
  if (r.h <= 0 || r.w <= 0) return "";
  if (m.warnLog.shown) return renderWarnings(m, r);
  if (m.showEvents) return renderEvents(m, r);
  if (m.showLogs) return renderLogs(m, r);
  if (m.showSlowest) return renderSlowest(m, r);

  std::string content;
  if (r.w - 2 > 0 && r.h - 2 > 0) {
    content = tui::Place(r.w - 2, r.h - 2, tui::Style().Faint().Render(hintText));
  }
  return panelBox(r, styledTitle("Activity", themeOf(m)), content, themeOf(m));
}

std::string renderEvents(const Model& m, const rect& r) {
  const std::string id = m.selectedJobID();
  const std::vector<Event> none;
  const auto it = m.events.find(id);
  const std::vector<Event>& events = it == m.events.end() ? none : it->second;
  std::string title = fmt::format("Events · {} ({})", safeText(id), events.size());
  // A search holds the table still; what arrived meanwhile waits below.
  if (const int newer = heldNewer(m); newer > 0)
    title += fmt::format(" · paused ({} newer)", newer);
  const Found found = findMatches(m, title);
  // Only the rows the pane shows are formatted: the table holds up to
  // EventLimit events, the pane a screenful.
  const int w = r.w - 2;
  const std::size_t n = fitsEventTable(w) ? events.size() : 0;
  const auto [start, end] = scrollWindow(m, n, r);
  const std::vector<Event> shown(events.begin() + static_cast<std::ptrdiff_t>(start),
                                 events.begin() + static_cast<std::ptrdiff_t>(end));
  std::vector<std::string> lines = eventLines(shown, w);
  if (!m.search.query.empty()) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      lines[i] = markMatches(lines[i], m.search.query, found.isCurrent(start + i), themeOf(m));
    }
  }
  return framePane(m, title, lines, r);
}

std::vector<std::string> eventLines(const std::vector<Event>& events, int w) {
  if (!fitsEventTable(w)) return {};
  // 45 per cent of what the fixed columns leave, rounded down.
  const int msgW = (45 * w - 1620) / 100;
  const int dataW = w - msgW - eventReserveW;

  std::vector<std::string> lines;
  lines.reserve(events.size());
  for (const Event& e : events) {
    std::string line = padRight(truncate(FormatTimestamp(safeText(e.CreatedAt)), timeW), timeW);
    line += ' ';
    line += fmt::format("{:6d}", e.Seq);
    line += ' ';
    line += padRight(fitText(e.Type, typeW), typeW);
    line += ' ';
    line += padRight(fitText(e.Level, levelW), levelW);
    line += ' ';
    line += padRight(fitText(e.Message, msgW), msgW);
    line += ' ';
    line += fitText(CompactJSON(e.Data), dataW);
    lines.push_back(std::move(line));
  }
  return lines;
}

namespace {

std::string renderLogs(const Model& m, const rect& r) {
  const std::string id = m.selectedJobID();
  std::string title = "Logs · " + safeText(id);
  if (m.follow.on) title += " · " + followLabel(m);
  if (m.logTailJob != id) {
    // The tail on hand belongs to the previously selected job.
    title += " (loading…)";
  } else {
    if (m.logLoading) title += " (loading…)";
    if (!m.logTailErr.empty()) title += " · " + safeText(m.logTailErr);
  }
  const Found found = findMatches(m, title);
  // Only the lines the pane shows are drawn: following keeps up to
  // followLineLimit of them.
  const LogPaneLines pane(m);
  const auto [start, end] = scrollWindow(m, pane.size(), r);
  std::vector<std::string> lines;
  lines.reserve(end - start);
  for (std::size_t i = start; i < end; ++i) {
    const LogPaneLine l = pane[i];
    std::string text = safeText(l.text);
    if (!m.search.query.empty())
      text = markMatches(text, m.search.query, found.isCurrent(i), themeOf(m));
    if (l.notice) text = tui::Style().Faint().Render(text);
    lines.push_back(std::string(l.mark) + text);
  }
  return framePane(m, title, lines, r);
}

std::pair<std::size_t, std::size_t> scrollWindow(const Model& m, std::size_t count, const rect& r) {
  const int visible = lowerRows(m, r);
  const int n = static_cast<int>(std::min<std::size_t>(count, INT_MAX));
  int start = n - visible;
  const int scroll = std::clamp(m.lowerScroll, 0, std::max(start, 0));
  start = std::max(start - scroll, 0);
  const int end = std::min(n, start + visible);
  if (start >= end) return {0, 0};
  return {static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
}

}  // namespace

std::string renderScrollPane(const Model& m, std::string_view title,
                             const std::vector<std::string>& lines, const rect& r) {
  const auto [start, end] = scrollWindow(m, lines.size(), r);
  return framePane(m, title,
                   std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(start),
                                            lines.begin() + static_cast<std::ptrdiff_t>(end)),
                   r);
}

namespace {

std::string framePane(const Model& m, std::string_view title, const std::vector<std::string>& shown,
                      const rect& r) {
  const int innerW = r.w - 2;
  std::string content;
  if (shown.empty()) {
    content = fillLine(tui::Style().Faint().Render("(no entries)"), innerW);
  } else {
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (i > 0) content += "\n";
      content += fillLine(shown[i], innerW);
    }
  }
  if (m.search.open) {
    // The input takes the last inner row; the rows above hold the lines.
    content =
        padToHeight(content, lowerRows(m, r)) + "\n" + queryInputLine(m.search.query, true, innerW);
  }
  return panelBox(r, styledTitle(title, themeOf(m)), content, themeOf(m));
}

}  // namespace

std::vector<JobSummary> slowestJobs(const Model& m, int n) {
  std::vector<ranked> rows;
  for (const JobSummary& j : m.jobs) {
    if (j.Shadow) continue;
    const std::optional<double> seconds = DurationSeconds(j);
    if (!seconds) continue;
    rows.push_back(ranked{j, *seconds, j.UpdatedAt});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const ranked& a, const ranked& b) {
    if (a.seconds != b.seconds) return a.seconds > b.seconds;
    return a.updated > b.updated;
  });
  std::vector<JobSummary> out;
  for (std::size_t i = 0; i < rows.size() && static_cast<int>(i) < n; ++i) {
    out.push_back(std::move(rows[i].job));
  }
  return out;
}

std::string renderSlowest(const Model& m, const rect& r) {
  const std::vector<JobSummary> jobs = slowestJobs(m, slowestCount);
  if (jobs.empty()) {
    // The bare title takes the border colour, marking the table as idle.
    return panelBox(r, slowestTitle, tui::Style().Faint().Render("no completed runs yet"),
                    themeOf(m));
  }
  const int nameW = std::max(std::max(r.w - 2, 24) - 41, 8);
  std::vector<std::string> lines;
  lines.reserve(jobs.size() + 1);
  lines.push_back(tui::Style().Bold().Render(slowestRow("JOB", "STATUS", "RUNTIME", "NAME")));
  for (const JobSummary& j : jobs) {
    lines.push_back(slowestRow(fitText(j.JobID, jobIDW), fitText(j.Status, statusW), runtimeText(j),
                               fitText(DisplayName(j), nameW)));
  }
  return renderScrollPane(m, slowestTitle, lines, r);
}

}  // namespace orvik::monitor
