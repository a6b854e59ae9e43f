#include "monitor/model/keys.h"

#include <initializer_list>
#include <string>

#include "monitor/model/bell.h"
#include "monitor/model/chart_modes.h"
#include "monitor/model/chart_window.h"
#include "monitor/model/commands.h"
#include "monitor/model/filter_input.h"
#include "monitor/model/job_filter.h"
#include "monitor/model/log_follow.h"

namespace orvik::monitor {

namespace {

bool isAny(const std::string& k, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (k == n) return true;
  }
  return false;
}

// Moves the keyboard focus delta places around the cycle of panels.
void cycleFocus(Model& m, int delta);

// The up and down actions for the current keyboard focus.
void moveUp(Model& m);
void moveDown(Model& m);

// Pins or unpins the selected job.
void togglePinSelected(Model& m);

// Open or close the event pane and the slowest-runs pane.
void toggleEvents(Model& m);
void toggleSlowest(Model& m);

// Returns every chart to its automatic window, without crosshairs.
void resetLiveTail(Model& m);

}  // namespace

std::pair<Model, Cmd> handleKey(Model m, const tui::KeyMsg& key) {
  if (m.filter.open) return handleFilterKey(std::move(m), key);
  const std::string k = key.Text();

  if (k == "ctrl+c" || k == "q") {
    m.quit = true;
    return {std::move(m), quitCmd()};
  }
  if (m.help) {
    // The overlay covers the dashboard, so keys meant for it go nowhere.
    if (k == "?") m.help = false;
    return {std::move(m), Cmd{}};
  }

  if (k == "?") {
    m.help = true;
  } else if (isAny(k, {"up", "k"})) {
    moveUp(m);
  } else if (isAny(k, {"down", "j"})) {
    moveDown(m);
  } else if (k == "tab") {
    cycleFocus(m, 1);
  } else if (k == "shift+tab") {
    cycleFocus(m, -1);
  } else if (k == "enter") {
    togglePinSelected(m);
  } else if (isAny(k, {"left", "["})) {
    m = panChart(std::move(m), -keyPanStep);
  } else if (isAny(k, {"right", "]"})) {
    m = panChart(std::move(m), keyPanStep);
  } else if (isAny(k, {"+", "=", "pgup"})) {
    m = zoomChart(std::move(m), keyZoomIn);
  } else if (isAny(k, {"-", "_", "pgdown"})) {
    m = zoomChart(std::move(m), keyZoomOut);
  } else if (k == "t") {
    resetLiveTail(m);
  } else if (k == "l") {
    auto [next, tail] = toggleLogs(std::move(m));
    if (tail) ++next.follow.reads;
    return {std::move(next), std::move(tail)};
  } else if (k == "e") {
    toggleEvents(m);
  } else if (k == "s") {
    toggleSlowest(m);
  } else if (k == "b") {
    toggleBell(m);
  } else if (k == "f") {
    toggleFollow(m);
  } else if (k == "/") {
    openFilter(m);
  } else if (k == "esc") {
    if (m.filter.active()) clearFilter(m);
  } else {
    handleChartModeKey(m, k);
  }
  return {std::move(m), Cmd{}};
}

std::pair<Model, Cmd> toggleLogs(Model m) {
  m.showLogs = !m.showLogs;
  m.lowerScroll = 0;
  if (!m.showLogs) {
    m.logLoading = false;
    return {std::move(m), Cmd{}};
  }
  m.showEvents = false;
  m.showSlowest = false;
  m.logLoading = true;
  Cmd tail = logTailCmd(m);
  return {std::move(m), std::move(tail)};
}

namespace {

void cycleFocus(Model& m, int delta) {
  const int next = ((static_cast<int>(m.focus) + delta) % focusCount + focusCount) % focusCount;
  m.focus = static_cast<enum focus>(next);
}

void moveUp(Model& m) {
  switch (m.focus) {
    case focus::focusJobs:
      if (m.filter.active()) {
        stepShownSelection(m, -1);
      } else if (m.selected > 0) {
        --m.selected;
        m.bumpGen();
      }
      break;
    case focus::focusCharts:
      if (m.chartFocus > 0) --m.chartFocus;
      break;
    case focus::focusLower:
      ++m.lowerScroll;
      break;
  }
}

void moveDown(Model& m) {
  switch (m.focus) {
    case focus::focusJobs:
      if (m.filter.active()) {
        stepShownSelection(m, 1);
      } else if (m.selected < static_cast<int>(m.jobs.size()) - 1) {
        ++m.selected;
        m.bumpGen();
      }
      break;
    case focus::focusCharts:
      if (m.chartFocus < static_cast<int>(m.metrics.size()) - 1) ++m.chartFocus;
      break;
    case focus::focusLower:
      if (m.lowerScroll > 0) --m.lowerScroll;
      break;
  }
}

void togglePinSelected(Model& m) {
  const std::string id = m.selectedJobID();
  if (id.empty()) return;
  if (m.pinned.erase(id) == 0) m.pinned[id] = true;
  m.bumpGen();
}

void toggleEvents(Model& m) {
  m.showEvents = !m.showEvents;
  if (m.showEvents) {
    m.showLogs = false;
    m.showSlowest = false;
  }
  m.lowerScroll = 0;
}

void toggleSlowest(Model& m) {
  m.showSlowest = !m.showSlowest;
  if (m.showSlowest) {
    m.showEvents = false;
    m.showLogs = false;
    m.logLoading = false;
  }
  m.lowerScroll = 0;
}

void resetLiveTail(Model& m) {
  m.liveTail = true;
  m.views.clear();
  m.crosshair.clear();
  forgetOtherAxes(m);
}

}  // namespace

}  // namespace orvik::monitor
