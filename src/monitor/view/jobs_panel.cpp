/*
 * Builds the jobs panel. jobBlock turns one job into three rows, and renderJobs stacks those
 * blocks from the index jobsTop gives until the inner height is used, cutting the last block
 * part-way if it does not fit. When a filter is active the filtered panel is drawn instead. The
 * scroll mark counts the jobs below the blocks that fit whole.
 */
#include "monitor/view/jobs_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "monitor/model/job_filter.h"
#include "monitor/model/stall.h"
#include "monitor/records/records.h"
#include "monitor/view/colors.h"
#include "monitor/view/compact_fmt.h"
#include "monitor/view/filtered_jobs_panel.h"
#include "monitor/view/header.h"
#include "monitor/view/health_facts.h"
#include "monitor/view/panel.h"
#include "monitor/view/progress.h"
#include "monitor/view/scroll_mark.h"
#include "monitor/view/stall_marks.h"
#include "monitor/view/text.h"
#include "tui/style.h"
#include "tui/width.h"

namespace orvik::monitor {

namespace {

// The event count first, then comma-joined tags, then the exit code when known, e.g. "evt 12 ·
// tags a,b · exit 1".
std::string factsLine(const JobSummary& j) {
  std::string facts = "evt " + eventCountText(j);
  if (!j.Tags.empty()) {
    facts += " · tags ";
    for (std::size_t t = 0; t < j.Tags.size(); ++t) {
      if (t > 0) facts += ",";
      facts += safeText(j.Tags[t]);
    }
  }
  if (j.ExitCode) facts += fmt::format(" · exit {}", *j.ExitCode);
  return facts;
}

// The home column's width: the widest short name, when several homes are
// watched; 0 (no column) otherwise.
int homeWidth(const Model& m) {
  // With one home or none, every job shares it and no column is drawn.
  if (m.homes.size() < 2) return 0;
  int w = 0;
  for (const HomeStatus& h : m.homes) w = std::max(w, tui::Width(safeText(h.Name)));
  return w;
}

}  // namespace

std::vector<std::string> jobBlock(const Model& m, int i, int innerW) {
  const JobSummary& j = m.jobs[static_cast<std::size_t>(i)];
  const bool selected = i == m.selected;

  // The prefix is the selection mark, the status icon, "P" for a pinned job, then a space.
  std::string prefix = selected ? ">" : " ";
  prefix += statusIcon(j.Status);
  prefix += m.pinned.count(j.JobID) > 0 ? "P" : " ";
  prefix += " ";
  if (const int hw = homeWidth(m); hw > 0) prefix += fillLine(fitText(j.Home, hw), hw) + " ";

  std::string status = safeText(j.Status);
  // The status is cut to leave at least two columns for the rest of the row.
  if (tui::Width(status) > innerW - 2) status = truncate(status, innerW - 2);
  // The name area is what the status and its separating space leave, at least 1 column, so the
  // status always ends at the right edge.
  const int nameAreaW = std::max(innerW - tui::Width(status) - 1, 1);

  const std::string name = fitText(DisplayName(j), nameAreaW - tui::Width(prefix));
  std::string row1 = fillLine(prefix + name, nameAreaW) + " " + status;

  std::string row2;
  const double pct = jobProgressPercent(m, j.JobID);
  // A progress that went NaN or infinite says so rather than "nan%".
  if (pct >= 0 || !std::isfinite(pct)) {
    // The bar leaves 7 columns for the indent, the space and the figure: with innerW 40 the bar is
    // 33 wide, and "  " + bar + " 42%" takes 39 columns, filled to 40.
    const std::string figure = std::isfinite(pct) ? fmt::format("{:.0f}%", pct) : compactFmt(pct);
    row2 = fillLine("  " + progressBar(pct, std::max(innerW - 7, 1)) + " " + figure, innerW);
  } else {
    // A blank row keeps every block three rows high.
    row2 = std::string(static_cast<std::size_t>(std::max(innerW, 0)), ' ');
  }

  std::string facts = factsLine(j);
  // Health facts are appended only while the model shows them and at least one is known.
  if (m.showHealth) {
    if (const HealthFacts health = healthFacts(j, nowOf(m)); health.any()) {
      facts += " · " + healthShort(health);
    }
  }
  std::string row3 = fillLine("  " + truncate(facts, std::max(innerW - 2, 0)), innerW);
  // With a mark, markedFactsRow draws the facts row itself from the uncut facts text, so row3 goes
  // unused.
  const std::optional<std::string> mark = factsMark(m, j);

  const Theme theme = themeOf(m);
  if (selected) {
    const tui::Style chosen = selectedStyle(theme);
    return {chosen.Render(row1), chosen.Render(row2),
            mark ? markedFactsRow(facts, *mark, innerW, true, theme) : chosen.Render(row3)};
  }
  const tui::Style faint = tui::Style().Faint();
  return {tui::Style().Foreground(statusColor(j.Status, theme)).Render(row1), faint.Render(row2),
          mark ? markedFactsRow(facts, *mark, innerW, false, theme) : faint.Render(row3)};
}

std::string renderJobs(const Model& m, const rect& r) {
  if (m.filter.active()) return renderFilteredJobs(m, r);
  const std::string title =
      m.jobs.empty() ? std::string("Jobs") : fmt::format("Jobs ({})", m.jobs.size());
  const int innerW = r.w - 2;
  // For a rect under 3 rows this is zero or negative and the loop below adds nothing.
  const int contentH = r.h - 2;
  const int n = static_cast<int>(m.jobs.size());
  const int top = jobsTop(m, r);

  std::string content;
  int lines = 0;
  for (int i = top; i < n && lines < contentH; ++i) {
    for (const std::string& row : jobBlock(m, i, innerW)) {
      // Stops inside a block, so the last shown job may have only one or two rows.
      if (lines == contentH) break;
      if (lines > 0) content += "\n";
      content += row;
      ++lines;
    }
  }
  // Only blocks that fit whole count as shown: with 3-row blocks and contentH 10, whole is 3 and
  // the partly drawn fourth job counts among those below.
  const int whole = std::min(std::max(contentH, 0) / jobBlockHeight, n - top);
  return panelBox(r, styledTitle(title, themeOf(m)), content, themeOf(m),
                  scrollMark(top, n - top - whole));
}

}  // namespace orvik::monitor
