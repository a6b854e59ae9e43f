/*
 * Builds the dashboard's key table and dispatches key messages through it. handleKey gives every
 * key to the filter or the search input while either is open. Otherwise it looks the text up with
 * findBinding and runs the binding's action on the model it was given, returning the new model and
 * a command. Actions are plain function pointers: act wraps in-place changes, modeKey passes a
 * fixed key string to the chart-mode handler, and the pan and zoom wrappers fix a step. The log,
 * event and slowest-run toggles switch the other lower panes off when they turn on, and reset
 * scroll and search.
 */
#include "monitor/model/keys.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/model/bell.h"
#include "monitor/model/chart_modes.h"
#include "monitor/model/chart_window.h"
#include "monitor/model/commands.h"
#include "monitor/model/filter_input.h"
#include "monitor/model/job_filter.h"
#include "monitor/model/key_table.h"
#include "monitor/model/log_follow.h"
#include "monitor/model/lower_scroll.h"
#include "monitor/model/lower_search.h"
#include "monitor/model/metric_choice.h"
#include "monitor/model/preferences.h"
#include "monitor/model/warning_log.h"

namespace orvik::monitor {

namespace {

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
void toggleHealth(Model& m);

// Returns every chart to its automatic window, without crosshairs.
void resetLiveTail(Model& m);

// A key action that changes the model in place and asks for nothing.
template <void (*change)(Model&)>
std::pair<Model, Cmd> act(Model m) {
  // The model arrives by value and is handed back moved, with an empty command, so every in-place
  // change fits the KeyAction signature.
  change(m);
  return {std::move(m), Cmd{}};
}

// Plain functions rather than templates over the step: clang 14 takes no
// floating-point template argument.
std::pair<Model, Cmd> panLeft(Model m) {
  return {panChart(std::move(m), -keyPanStep), Cmd{}};
}
std::pair<Model, Cmd> panRight(Model m) {
  return {panChart(std::move(m), keyPanStep), Cmd{}};
}
std::pair<Model, Cmd> zoomIn(Model m) {
  return {zoomChart(std::move(m), keyZoomIn), Cmd{}};
}
std::pair<Model, Cmd> zoomOut(Model m) {
  return {zoomChart(std::move(m), keyZoomOut), Cmd{}};
}

template <const char* key>
std::pair<Model, Cmd> modeKey(Model m) {
  handleChartModeKey(m, key);
  return {std::move(m), Cmd{}};
}

std::pair<Model, Cmd> quit(Model m) {
  m.quit = true;
  return {std::move(m), quitCmd()};
}

void toggleHelp(Model& m) {
  m.help = !m.help;
}
void focusNext(Model& m) {
  cycleFocus(m, 1);
}
void focusBack(Model& m) {
  cycleFocus(m, -1);
}
// A zoomed chart is the innermost view, so esc leaves it first; the next esc
// clears the kept filter.
void escape(Model& m) {
  if (m.modes.zoomed) {
    m.modes.zoomed = false;
  } else if (m.filter.active()) {
    clearFilter(m);
  }
}
// The chart shown alone is the one the keys act on.
void toggleZoom(Model& m) {
  if (m.modes.zoomed) {
    m.modes.zoomed = false;
  } else if (!m.metrics.empty()) {
    m.modes.zoomed = true;
    m.focus = focus::focusCharts;
  }
}

// String literals cannot be template arguments, so each mode key is a named array with static
// storage that modeKey can take.
constexpr char smoothingKey[] = "m";
constexpr char logAxisKey[] = "L";
constexpr char xAxisKey[] = "a";

}  // namespace

const std::vector<KeyBinding>& keyBindings() {
  using enum KeyScope;
  // Order matters twice: it is the help overlay's order, and when a key is listed in several
  // non-lower-pane bindings the first one wins in findBinding. "/" is listed twice: the lower-pane
  // search wins only while a searchable pane has focus, otherwise it opens the job filter.
  static const std::vector<KeyBinding> table = {
      {{"up", "k"}, "up/down or j/k", "move in list/table", dashboard, act<moveUp>},
      {{"down", "j"}, "", "", dashboard, act<moveDown>},
      {{"tab"}, "tab / shift+tab", "move focus", dashboard, act<focusNext>},
      {{"shift+tab"}, "", "", dashboard, act<focusBack>},
      {{"enter"}, "enter", "pin/unpin job", dashboard, act<togglePinSelected>},
      {{"left", "["}, "left/right [ ]", "pan x", dashboard, panLeft},
      {{"right", "]"}, "", "", dashboard, panRight},
      {{"+", "=", "pgup"}, "+/-/pgup/pgdn", "zoom x (also = and _)", dashboard, zoomIn},
      {{"-", "_", "pgdown"}, "", "", dashboard, zoomOut},
      {{"t"}, "t", "return to live tail", dashboard, act<resetLiveTail>},
      {{"l"}, "l", "toggle log tail", dashboard, toggleLogs},
      {{"e"}, "e", "toggle event table", dashboard, act<toggleEvents>},
      {{"s"}, "s", "toggle slowest-runs table", dashboard, act<toggleSlowest>},
      {{}, "mouse wheel", "zoom chart under pointer", mouse},
      {{}, "mouse click", "select job / set crosshair", mouse},
      {{"?"}, "?", "toggle this help", everywhere, act<toggleHelp>},
      {{"q", "ctrl+c"}, "q or ctrl+c", "quit", everywhere, quit},
      {{"b"}, "b", "bell: job end/stall/diverge", dashboard, act<toggleBell>, true},
      {{"f"}, "f", "follow log tail", dashboard, toggleFollow},
      {{"/"}, "/", "filter jobs", dashboard, act<openFilter>},
      {{"m"}, "m", "smoothing off/0.6/0.9", dashboard, modeKey<smoothingKey>},
      {{"L"}, "L", "log y axis (focused chart)", dashboard, modeKey<logAxisKey>},
      {{"a"}, "a", "x axis: step/time/clock", dashboard, modeKey<xAxisKey>},
      {{"esc"}, "esc", "leave zoom / clear filter", dashboard, act<escape>},
      {{"/"}, "/ (lower pane)", "search log/events", lowerPane, act<openSearch>},
      {{"n"}, "n / N", "next/previous match", dashboard, act<nextMatch>},
      {{"N"}, "", "", dashboard, act<previousMatch>},
      {{"z"}, "z", "chart alone; up/down: next", dashboard, act<toggleZoom>},
      {{"w"}, "w", "newest warnings", dashboard, act<toggleWarnings>},
      {{"h"}, "h", "job health column", dashboard, act<toggleHealth>},
      {{"g"}, "g", "chart height: grid/10/16 rows", dashboard, act<cycleChartHeight>},
      {{"p"}, "p", "hide/show lower pane", dashboard, act<toggleLowerPane>},
      {{"o"}, "o (charts)", "focused metric first", dashboard, act<focusedMetricToFront>},
      {{"x"}, "x / u", "hide metric / show hidden", dashboard, act<hideFocusedMetric>},
      {{"u"}, "", "", dashboard, act<showHiddenMetrics>},
      {{"S"}, "S", "save settings", dashboard, saveSettings},
  };
  return table;
}

namespace {

const KeyBinding* findBinding(std::string_view key, bool inLowerPane) {
  const KeyBinding* found = nullptr;
  for (const KeyBinding& b : keyBindings()) {
    // A lower-pane binding returns at once when it applies; any other binding only records the
    // first hit, so a later lower-pane match can still win.
    if (std::find(b.keys.begin(), b.keys.end(), key) == b.keys.end()) continue;
    if (b.scope == KeyScope::lowerPane) {
      if (inLowerPane) return &b;
    } else if (found == nullptr) {
      found = &b;
    }
  }
  return found;
}

}  // namespace

const KeyBinding* bindingFor(std::string_view key) {
  return findBinding(key, false);
}

const KeyBinding* bindingFor(const Model& m, std::string_view key) {
  return findBinding(key, lowerSearchable(m));
}

std::pair<Model, Cmd> handleKey(Model m, const tui::KeyMsg& key) {
  // Any note left by the previous key is cleared first, so a note a handler sets belongs to this
  // key alone.
  m.choices.note.clear();
  // The open inputs take every key before the table is consulted, the filter first; the filter
  // handler still quits on ctrl+c.
  if (m.filter.open) return handleFilterKey(std::move(m), key);
  if (m.search.open) return handleSearchKey(std::move(m), key);
  const KeyBinding* b = bindingFor(m, key.Text());
  // While help is shown only the bindings meant for it act; the overlay
  // covers the dashboard, so keys meant for that go nowhere.
  if (b == nullptr || b->action == nullptr || (m.help && b->scope != KeyScope::everywhere)) {
    return {std::move(m), Cmd{}};
  }
  return b->action(std::move(m));
}

std::pair<Model, Cmd> toggleLogs(Model m) {
  m.showLogs = !m.showLogs;
  // Either way the pane starts at scroll 0, the newest line, with no search.
  m.lowerScroll = 0;
  m.search = LowerSearch{};
  // Closing clears logLoading and asks for nothing; opening sets it and returns the tail command
  // built from the already updated model.
  if (!m.showLogs) {
    m.logLoading = false;
    return {std::move(m), Cmd{}};
  }
  m.showEvents = false;
  m.showSlowest = false;
  m.warnLog.shown = false;
  m.logLoading = true;
  Cmd tail = logTailCmd(m);
  return {std::move(m), std::move(tail)};
}

namespace {

void cycleFocus(Model& m, int delta) {
  int next = static_cast<int>(m.focus);
  // A hidden lower pane takes no focus.
  do {
    // The double modulo keeps the result in 0..focusCount-1 for a negative delta: from 0 with
    // delta -1, (-1 % n + n) % n gives n-1.
    next = ((next + delta) % focusCount + focusCount) % focusCount;
  } while (next == static_cast<int>(focus::focusLower) && !lowerPaneShown(m));
  m.focus = static_cast<enum focus>(next);
}

void moveUp(Model& m) {
  switch (m.focus) {
    case focus::focusJobs:
      // With the filter active the selection steps among the shown jobs and skips hidden ones;
      // otherwise it moves by index and bumps the generation only when it actually moved.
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
      // While following, the scroll stops where the view does, so that
      // being scrolled back always means the view moved off the newest line.
      if (!following(m) || m.lowerScroll < lowerMaxScroll(m, static_cast<int>(logPaneCount(m)))) {
        ++m.lowerScroll;
      }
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
      // While following, a scroll above the current maximum is clamped first, so one down key
      // moves the view rather than being spent on lines past the top.
      if (following(m)) {
        m.lowerScroll =
            std::min(m.lowerScroll, lowerMaxScroll(m, static_cast<int>(logPaneCount(m))));
      }
      if (m.lowerScroll > 0) --m.lowerScroll;
      break;
  }
}

void togglePinSelected(Model& m) {
  const std::string id = m.selectedJobID();
  if (id.empty()) return;
  // erase returns 0 when the job was not pinned, so the same lookup both unpins a pinned job and
  // tells when to pin it.
  if (m.pinned.erase(id) == 0) m.pinned[id] = true;
  m.bumpGen();
}

void toggleEvents(Model& m) {
  m.showEvents = !m.showEvents;
  m.search = LowerSearch{};
  if (m.showEvents) {
    m.showLogs = false;
    m.showSlowest = false;
    m.warnLog.shown = false;
  }
  m.lowerScroll = 0;
}

void toggleSlowest(Model& m) {
  m.showSlowest = !m.showSlowest;
  m.search = LowerSearch{};
  if (m.showSlowest) {
    m.showEvents = false;
    m.showLogs = false;
    m.warnLog.shown = false;
    // Opening this pane hides the log tail, so its loading mark is cleared too.
    m.logLoading = false;
  }
  m.lowerScroll = 0;
}

void toggleHealth(Model& m) {
  m.showHealth = !m.showHealth;
}

void resetLiveTail(Model& m) {
  m.liveTail = true;
  m.views.clear();
  m.crosshair.clear();
  forgetOtherAxes(m);
}

}  // namespace

}  // namespace orvik::monitor
