#pragma once
// Writing the settings file, on the user's request only: the whole file is
// written to a temporary file beside it and renamed over it, so a reader
// sees the old file or the new one, never a part.

#include <string>

#include "base/result.h"
#include "config/preferences.h"

namespace orvik::settings {

// The file's text for the preferences, every key given.
std::string FormatSettings(const Preferences& prefs);

// Writes the preferences to path, making its directory when missing.
// Refused, with nothing written, when path lies inside the state home
// (stateHome), which the monitor never writes.
Status SaveSettings(const std::string& path, const Preferences& prefs,
                    const std::string& stateHome);

}  // namespace orvik::settings
