/*
 * Copies the settings file's preferences into the model's choices, chart modes and bell, gathers
 * them back for saving, and handles the chart height, lower pane and save keys. applyPreferences
 * and preferencesOf map the same fields in opposite directions, so a field added to one needs a
 * line in the other. The save runs on a background task with its own copy of the preferences and
 * the store, and reports back through settingsSavedMsg.
 */
#include "monitor/model/preferences.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "monitor/model/layout.h"

namespace orvik::monitor {

namespace {

// The least cell heights of the chart heights, in their order.
constexpr int cellMinHeights[chartHeightCount] = {MinChartHeight, 10, 16};

}  // namespace

void applyPreferences(Model& m, const Preferences& prefs) {
  m.choices.theme = prefs.theme;
  // With "auto", dark and background stay as they are, to be settled by the terminal's answer.
  if (prefs.theme != ThemeChoice::Auto) {
    m.dark = prefs.theme == ThemeChoice::Dark;
    m.background = BackgroundState::Known;
  }
  m.choices.chartHeight = prefs.chartHeight;
  m.choices.lowerHidden = !prefs.lowerPane;
  m.choices.metrics.front = prefs.metricOrder;
  m.choices.metrics.hidden = prefs.hiddenMetrics;
  m.choices.metrics.progressLast = prefs.progressLast;
  m.choices.notifyCommand = prefs.notifyCommand;
  m.choices.homes = prefs.homes;
  // Clamping keeps out-of-range values from a settings file out of the model; a smoothing of 99
  // becomes smoothingLevels - 1, a negative one 0.
  m.modes.smoothing = clamp(prefs.smoothing, 0, smoothingLevels - 1);
  m.modes.axis =
      static_cast<chartAxis>(clamp(static_cast<int>(prefs.xAxis), 0, chartAxisCount - 1));
  m.modes.logMetrics = {prefs.logMetrics.begin(), prefs.logMetrics.end()};
  m.bell.on = prefs.bell;
}

Preferences preferencesOf(const Model& m) {
  Preferences p;
  p.theme = m.choices.theme;
  p.chartHeight = m.choices.chartHeight;
  p.lowerPane = !m.choices.lowerHidden;
  p.metricOrder = m.choices.metrics.front;
  p.hiddenMetrics = m.choices.metrics.hidden;
  p.progressLast = m.choices.metrics.progressLast;
  p.smoothing = m.modes.smoothing;
  p.logMetrics = {m.modes.logMetrics.begin(), m.modes.logMetrics.end()};
  // Sorted so that the saved list has the same order whatever order the model's container yields.
  std::sort(p.logMetrics.begin(), p.logMetrics.end());
  p.xAxis = static_cast<XAxisChoice>(m.modes.axis);
  p.bell = m.bell.on;
  p.notifyCommand = m.choices.notifyCommand;
  p.homes = m.choices.homes;
  return p;
}

int chartCellMinHeight(const Model& m) {
  // Clamping keeps an out-of-range ChartHeight value from indexing past the table.
  return cellMinHeights[clamp(static_cast<int>(m.choices.chartHeight), 0, chartHeightCount - 1)];
}

bool lowerPaneShown(const Model& m) {
  return !m.choices.lowerHidden || m.help || m.jobs.empty();
}

void cycleChartHeight(Model& m) {
  // Wraps from the last height back to the first: with three heights, 2 becomes 0.
  m.choices.chartHeight =
      static_cast<ChartHeight>((static_cast<int>(m.choices.chartHeight) + 1) % chartHeightCount);
}

void toggleLowerPane(Model& m) {
  m.choices.lowerHidden = !m.choices.lowerHidden;
  // Moves the keys to the jobs list so they never act on a pane that is no longer drawn.
  if (m.choices.lowerHidden && m.focus == focus::focusLower) m.focus = focus::focusJobs;
}

std::pair<Model, Cmd> saveSettings(Model m) {
  // A copy of the pointer, so the task keeps the store alive on its own.
  std::shared_ptr<SettingsStore> store = m.choices.store;
  if (store == nullptr) {
    m.choices.note = "settings not saved: no settings file (HOME is not set)";
    return {std::move(m), Cmd{}};
  }
  m.choices.note = "saving settings…";
  // The preferences are gathered now, so key presses after "S" do not change what this save
  // writes; the task's message carries the outcome as text.
  Cmd save = Cmd::Task([store = std::move(store), prefs = preferencesOf(m)]() -> Msg {
    const Status saved = store->Save(prefs);
    return settingsSavedMsg{saved.ok() ? "settings saved"
                                       : "settings not saved: " + saved.error().message()};
  });
  return {std::move(m), std::move(save)};
}

}  // namespace orvik::monitor
