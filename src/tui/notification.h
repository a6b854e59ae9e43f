#pragma once
// Telling the user something through the terminal itself: the bell, and a
// desktop notification where the terminal turns one into a banner.
//
// The sequence is BEL, then OSC 9 with the text, which terminals that do not
// know it ignore. A few terminals show notifications only for OSC 777
// ("notify;<title>;<body>"); it is added only where the environment names
// one of them, since a terminal that took both would show the banner twice.
// Both are ended with ST, never with BEL, so that the one BEL is the bell.

#include <string>
#include <string_view>

#include "tui/color_profile.h"

namespace orvik::tui {

// Bytes of notification text kept; a banner shows far less.
inline constexpr std::size_t kNotificationMaxBytes = 256;

// Whether the terminal named by the environment (TERM) is known to show
// OSC 777 notifications and not OSC 9 ones: foot and rxvt-unicode.
bool WantsOsc777(const EnvLookup& env);

// The text made safe to write inside a control string: every control
// character (C0 including tab, DEL, C1) is replaced as drawn text has it
// (C0 by its control picture, DEL by "␡", C1 and invalid UTF-8 by U+FFFD),
// so no byte of it can end the string or start another sequence. Cut to
// kNotificationMaxBytes on a character boundary.
std::string NotificationText(std::string_view text);

// BEL, OSC 9 with the safe text, and OSC 777 when asked.
std::string NotificationSequence(std::string_view text, bool osc777);

}  // namespace orvik::tui
