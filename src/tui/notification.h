#pragma once
// Telling the user something through the terminal itself: the bell, and a
// desktop notification where the terminal turns one into a banner.
//
// The sequence is BEL, then OSC 9 with the text, which terminals that do not
// know it ignore. A few terminals show notifications only for OSC 777
// ("notify;<title>;<body>"); it is added only where the environment names
// one of them, since a terminal that took both would show the banner twice.
// Inside tmux the strings are sent a second time wrapped for passthrough,
// which tmux unwraps for the outer terminal; the bell tmux passes on itself.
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

// The safe text of head followed by the safe text of tail, within
// kNotificationMaxBytes: head is shortened and ends in "…" when the two do
// not fit, tail is kept whole (cut only should it alone not fit), since the
// end of a notification says what happened and the start only to what.
std::string NotificationText(std::string_view head, std::string_view tail);

// Whether the program runs inside tmux (TMUX is set), which keeps OSC 9 to
// itself unless it comes wrapped for passthrough.
bool InsideTmux(const EnvLookup& env);

// The control string wrapped for tmux's passthrough: "ESC P tmux;", the
// string with every ESC doubled, and ST. tmux hands it to the outer
// terminal where its option allow-passthrough is on, and drops it otherwise.
std::string TmuxPassthrough(std::string_view controlString);

// BEL, OSC 9 with the safe text, and OSC 777 when asked; inside tmux the
// same strings follow once more, wrapped for passthrough.
std::string NotificationSequence(std::string_view text, bool osc777, bool tmux = false);

}  // namespace orvik::tui
