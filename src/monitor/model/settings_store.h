#pragma once
// Where the "S" key saves the preferences. The model only says what to
// save; where the file is and how it is written are the program's
// (cli/run_monitor.cpp), which sets Model::choices.store.

#include <string>

#include "base/result.h"
#include "config/preferences.h"

namespace orvik::monitor {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // Writes the preferences; called from a background task.
  virtual Status Save(const Preferences& prefs) = 0;

 protected:
  SettingsStore() = default;
  SettingsStore(const SettingsStore&) = default;
  SettingsStore& operator=(const SettingsStore&) = default;
};

}  // namespace orvik::monitor
