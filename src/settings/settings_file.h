#pragma once
// Reading the settings file: the preferences it sets, over the defaults, and
// a one-line message for each thing in it that could not be used.

#include <string>
#include <string_view>
#include <vector>

#include "config/preferences.h"

namespace orvik::settings {

// The most a settings file may hold; a larger one is refused unread.
inline constexpr std::size_t settingsFileLimit = 1 << 20;

struct LoadedSettings {
  Preferences prefs;
  // Each names the file, the line and the key where it can: a file that is
  // not TOML (the defaults are used), a value of the wrong kind (that key
  // keeps its default), an unknown key (ignored).
  std::vector<std::string> problems;
};

// The preferences of the file at path; a file that does not exist gives the
// defaults and no problem.
LoadedSettings LoadSettings(const std::string& path);

// The same from the file's text, path naming it in the messages.
LoadedSettings ParseSettings(std::string_view text, const std::string& path);

}  // namespace orvik::settings
