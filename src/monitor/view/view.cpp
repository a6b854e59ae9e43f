#include "monitor/view/view.h"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "monitor/model/layout.h"
#include "monitor/view/charts.h"
#include "monitor/view/header.h"
#include "monitor/view/jobs_panel.h"
#include "monitor/view/lower_panes.h"
#include "monitor/view/metrics_panel.h"
#include "monitor/view/panel.h"
#include "monitor/view/status_bar.h"
#include "monitor/view/text.h"
#include "monitor/view/zoom_chart.h"
#include "tui/blocks.h"

namespace orvik::monitor {

namespace {

// What the lower area says while there are no jobs to show.
std::string noJobsMessage(const Model& m) {
  if (m.loading) return "loading jobs…";
  if (m.empty && !m.emptyMsg.empty()) return m.emptyMsg;
  if (m.mode == "fallback") return "no jobs found; reading fallback event mirrors";
  return "no jobs found";
}

}  // namespace

tui::View DrawFrame(const Model& m) {
  tui::View v;
  v.content = render(m);
  v.altScreen = true;
  v.mouse = tui::MouseMode::CellMotion;
  return v;
}

namespace {

// The message centred in the full terminal, or unchanged while the size is
// unknown.
std::string centered(const Model& m, std::string_view message) {
  if (m.width <= 0 || m.height <= 0) return std::string(message);
  return tui::Place(m.width, m.height, message);
}

}  // namespace

std::string render(const Model& m) {
  // Until the background is settled the colours are not, and a frame drawn
  // for the wrong one would flash.
  if (!m.ready || m.background == BackgroundState::Awaited) {
    return centered(m, "loading orvik monitor…");
  }
  if (m.width < m.cfg.MinWidth || m.height < m.cfg.MinHeight) {
    return fmt::format("terminal too small: {}x{} (minimum {}x{})", m.width, m.height,
                       m.cfg.MinWidth, m.cfg.MinHeight);
  }

  const layout l = computeLayout(m);
  const std::string header = renderSummaryHeader(m, l.header);

  std::string jobsPane, metricsPane, chartPane, lowerPane;
  int chartWidth = -1;  // of the chart pane's lines, when renderCharts knows it
  // The focused chart alone takes the whole body, also under the help.
  const bool zoomed = l.zoomed && !m.jobs.empty();
  if (zoomed) {
    chartPane = renderZoom(m, l);
    lowerPane = m.help ? renderHelp(m, l.lower) : renderLower(m, l.lower);
  } else if (m.help) {
    jobsPane = renderJobs(m, l.jobs);
    lowerPane = renderHelp(m, l.lower);
  } else if (!m.jobs.empty()) {
    jobsPane = renderJobs(m, l.jobs);
    metricsPane = renderMetrics(m, l.metrics);
    chartPane = renderCharts(m, l, &chartWidth);
    lowerPane = renderLower(m, l.lower);
  } else {
    lowerPane = centeredPane(safeText(noJobsMessage(m)), l.lower, themeOf(m));
  }

  const std::string status = renderStatusBar(m, l);

  std::string body;
  if (zoomed) {
    body = std::move(chartPane);
  } else {
    if (l.narrow) {
      body = tui::JoinVertical({std::move(jobsPane), "", std::move(chartPane)});
    } else {
      // Side by side the panes' known widths spare measuring their lines.
      body = tui::JoinHorizontal(
          std::vector<tui::SizedBlock>{{std::move(jobsPane), panelLineWidth(l.jobs)},
                                       {" ", 1},
                                       {std::move(metricsPane), panelLineWidth(l.metrics)},
                                       {" ", 1},
                                       {std::move(chartPane), chartWidth}});
    }
  }
  body = padToHeight(std::move(body), l.body.h);

  // Each block takes exactly its layout rows, even when its text is empty (a
  // one-row body whose jobs panel is too low to draw) or shorter (the help
  // notice in a low pane): the mouse hit-tests against the same layout.
  std::vector<std::string> parts;
  parts.push_back(header);
  if (l.body.y - (l.header.y + l.header.h) > 0) parts.emplace_back("");
  if (l.body.h > 0) parts.push_back(std::move(body));
  if (l.lower.y - (l.body.y + l.body.h) > 0) parts.emplace_back("");
  // A hidden lower pane has no rows at all.
  if (l.lower.h > 0) parts.push_back(padToHeight(std::move(lowerPane), l.lower.h));
  parts.push_back(status);

  return tui::JoinLines(parts);
}

}  // namespace orvik::monitor
