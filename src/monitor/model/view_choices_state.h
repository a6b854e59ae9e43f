#pragma once
// What the user chose of the dashboard's look, kept in the model: how tall
// chart cells are, whether the lower pane is shown, which metrics come first
// and which are hidden, the theme, and where the choices are saved.

#include <memory>
#include <string>
#include <vector>

#include "config/preferences.h"
#include "monitor/model/settings_store.h"

namespace orvik::monitor {

struct MetricChoice {
  // Drawn ahead of the others, first first ("o" puts a metric first).
  std::vector<std::string> front;
  // Not drawn ("x"), in the order hidden, until shown again ("u").
  std::vector<std::string> hidden;
  // Metrics named progress.* go after all others.
  bool progressLast = false;
  // The metrics with data that the list leaves out as hidden, sorted; found
  // with the list (rebuildMetrics).
  std::vector<std::string> hiddenNow;
};

struct ViewChoices {
  ChartHeight chartHeight = ChartHeight::Grid;
  // The lower pane gives its rows to the body ("p").
  bool lowerHidden = false;
  MetricChoice metrics;
  ThemeChoice theme = ThemeChoice::Auto;
  // The settings file's notification command, kept to be saved back as it
  // was read.
  std::string notifyCommand;
  // The settings file's homes, likewise: never those of the command line.
  std::vector<std::string> homes;
  // Where "S" saves; null when there is no settings file to save to.
  std::shared_ptr<SettingsStore> store;
  // What the last save came to, shown in the status bar until the next key.
  std::string note;
};

}  // namespace orvik::monitor
