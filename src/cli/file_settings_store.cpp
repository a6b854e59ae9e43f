/*
 * Saves preferences to the settings path through settings::SaveSettings, passing the state home
 * along.
 */
#include "cli/file_settings_store.h"

#include "settings/settings_save.h"

namespace orvik::cli {

Status FileSettingsStore::Save(const Preferences& prefs) {
  return settings::SaveSettings(path_, prefs, stateHome_);
}

}  // namespace orvik::cli
