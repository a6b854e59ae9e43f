#pragma once
// How many colours the terminal can show, and the rewriting of 24-bit colour
// sequences in frame text down to what it can show.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvik::tui {

enum class ColorProfile { NoColor, Ansi8, Ansi16, Ansi256, TrueColor };

// "nocolor", "ansi8", "ansi16", "ansi256" or "truecolor".
std::string_view ColorProfileName(ColorProfile profile);

// Reads one environment variable; nullptr when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

// The number of colours the terminfo entry of a terminal type gives (its
// "colors" capability, -1 when the entry has none), or nothing when there is
// no entry for the type.
using TerminfoColors = std::function<std::optional<int>(std::string_view term)>;

// NO_COLOR set and not empty: NoColor. Otherwise, when `terminfo` knows TERM:
// fewer than 8 colours (a monochrome entry) NoColor, else COLORTERM
// "truecolor" or "24bit" TrueColor, else 256 colours or more Ansi256, 16 or
// more Ansi16, 8 Ansi8. Without an entry: COLORTERM "truecolor" or "24bit"
// TrueColor, a TERM ending in "-256color" Ansi256, anything else Ansi16.
ColorProfile DetectColorProfile(const EnvLookup& env, const TerminfoColors& terminfo = {});

// Nearest entry of the xterm 256-colour palette (16..255, the colour cube and
// the grey ramp).
int Ansi256Index(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Nearest of the 16 basic colours (0..15, 8..15 being the bright ones).
int Ansi16Index(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Nearest of the 8 colours every colour terminal has (0..7).
int Ansi8Index(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Appends `text` to `out` with every SGR colour parameter rewritten for
// `profile`: 38;2;r;g;b and 48;2;r;g;b (and 38;5;n, 48;5;n) become 256-colour,
// 16-colour or 8-colour parameters (Ansi8 also turns the bright 90-97 and
// 100-107 into 30-37 and 40-47), or disappear under NoColor together with the
// basic colours, 39 and 49.
// Other parameters (bold, faint, reset, ...) and other sequences stay as they
// are; an SGR left without parameters is dropped, since an empty one would
// mean a reset. TrueColor copies the text unchanged.
void AppendReducedColors(std::string& out, std::string_view text, ColorProfile profile);

}  // namespace orvik::tui
