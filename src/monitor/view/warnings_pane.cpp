/*
 * Builds the warnings lower pane from the model's recent warning log. It makes a bold header, then
 * one row per warning in deque order, and hands them to renderScrollPane to frame and scroll.
 */
#include "monitor/view/warnings_pane.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <vector>

#include "monitor/view/lower_panes.h"
#include "monitor/view/pad_right.h"
#include "monitor/view/text.h"
#include "tui/style.h"

namespace orvik::monitor {

namespace {

constexpr const char* warningsTitle = "Warnings · newest last";
constexpr int jobW = 20;
constexpr int whereW = 24;

// Job-list warnings name a column and event-data warnings a key; other sources show Where without
// a prefix.
std::string whereText(const Warning& w) {
  switch (w.source) {
    case WarningSource::jobList:
      return "column " + w.Where;
    case WarningSource::eventData:
      return "key " + w.Where;
    case WarningSource::remote:
    case WarningSource::database:
    case WarningSource::notify:
      break;
  }
  return w.Where;
}

std::string row(std::string_view job, std::string_view where, std::string_view reason) {
  return padRight(job, jobW) + " " + padRight(where, whereW) + " " + std::string(reason);
}

}  // namespace

std::string renderWarnings(const Model& m, const rect& r) {
  const std::deque<Warning>& recent = m.warnLog.recent;
  std::vector<std::string> lines;
  if (!recent.empty()) {
    lines.reserve(recent.size() + 1);
    lines.push_back(tui::Style().Bold().Render(row("JOB", "COLUMN / KEY", "REASON")));
    // The reason gets what r.w leaves after both fixed columns and four more columns, at least 8:
    // for r.w 80, 80-2-20-24-2 = 32.
    const int reasonW = std::max(r.w - 2 - jobW - whereW - 2, 8);
    for (const Warning& w : recent) {
      lines.push_back(row(w.JobID.empty() ? "-" : fitText(w.JobID, jobW),
                          fitText(whereText(w), whereW), fitText(w.Reason, reasonW)));
    }
  }
  // With no warnings, lines is empty, so renderScrollPane gets no rows, not even the header.
  return renderScrollPane(m, warningsTitle, lines, r);
}

}  // namespace orvik::monitor
