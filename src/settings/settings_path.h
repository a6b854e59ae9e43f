#pragma once
// Where the settings file is: ORVIK_CONFIG when set, else
// $XDG_CONFIG_HOME/orvik/config.toml, else ~/.config/orvik/config.toml.

#include <string>

#include "base/result.h"
#include "config/config.h"

namespace orvik::settings {

// The settings file's path, absolute and cleaned; an error when none of the
// variables gives one (no HOME either).
Result<std::string> SettingsPath(const Environment& env = Environment::Process());

}  // namespace orvik::settings
