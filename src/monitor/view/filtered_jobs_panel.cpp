/*
 * Draws the jobs panel from the filter's list of shown job indexes: job blocks from the scroll top
 * down, blank filler, then the filter's input line, all boxed with a scroll mark. The title counts
 * shown jobs against all jobs.
 */
#include "monitor/view/filtered_jobs_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "monitor/model/job_filter.h"

#include "monitor/view/colors.h"
#include "monitor/view/jobs_panel.h"
#include "monitor/view/panel.h"
#include "monitor/view/query_input_line.h"
#include "monitor/view/scroll_mark.h"
#include "monitor/view/text.h"
#include "tui/style.h"
#include "tui/text_scanner.h"
#include "tui/width.h"

namespace orvik::monitor {

std::string filterInputLine(const Model& m, int innerW) {
  return queryInputLine(m.filter.query, m.filter.open, innerW);
}

std::string renderFilteredJobs(const Model& m, const rect& r) {
  const std::vector<int>& shown = m.filter.shown;
  const std::string title = fmt::format("Jobs ({}/{})", shown.size(), m.jobs.size());
  const int innerW = r.w - 2;
  // Two rows go to the border, and one more inner row is kept for the input line, so blockRows is
  // what the job blocks and the no-match message share.
  const int contentH = r.h - 2;
  const int blockRows = contentH - 1;

  std::vector<std::string> lines;
  if (shown.empty() && blockRows > 0) {
    lines.push_back(fillLine(tui::Style().Faint().Render(noMatchText), innerW));
  }
  const int n = static_cast<int>(shown.size());
  const int top = jobsTop(m, r);
  for (int k = top; k < n; ++k) {
    // Blocks are added row by row, so the last block can be cut part way when rows run out.
    if (static_cast<int>(lines.size()) >= blockRows) break;
    for (std::string& row : jobBlock(m, shown[static_cast<std::size_t>(k)], innerW)) {
      if (static_cast<int>(lines.size()) >= blockRows) break;
      lines.push_back(std::move(row));
    }
  }
  while (static_cast<int>(lines.size()) < blockRows) lines.push_back(fillLine("", innerW));
  // With no inner rows at all, even the input line is left out.
  if (contentH > 0) lines.push_back(filterInputLine(m, innerW));

  std::string content;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) content += "\n";
    content += lines[k];
  }
  // whole counts the blocks that fit entirely, capped by the jobs left after top; a negative
  // blockRows counts as 0. With 10 block rows, a block height of 3 and 5 jobs from top on, whole
  // is 3 and scrollMark is told 2 lie below.
  const int whole = std::min(std::max(blockRows, 0) / jobBlockHeight, n - top);
  return panelBox(r, styledTitle(title, themeOf(m)), content, themeOf(m),
                  scrollMark(top, n - top - whole));
}

}  // namespace orvik::monitor
