#pragma once
// The settings file behind the model's SettingsStore: "S" writes there.

#include <string>
#include <utility>

#include "monitor/model/settings_store.h"

namespace orvik::cli {

class FileSettingsStore : public monitor::SettingsStore {
 public:
  // Saves to path, never inside the state home stateHome.
  FileSettingsStore(std::string path, std::string stateHome)
      : path_(std::move(path)), stateHome_(std::move(stateHome)) {}

  Status Save(const Preferences& prefs) override;

 private:
  std::string path_;
  std::string stateHome_;
};

}  // namespace orvik::cli
