#pragma once
// 24-bit colours as given by "#rrggbb" texts, and the light/dark test used to
// pick a theme.

#include <cstdint>
#include <string_view>

namespace orvik::tui {

struct Color {
  std::uint8_t r = 0, g = 0, b = 0;
  // False for "no colour": a style with an unset colour leaves the terminal's
  // default in place.
  bool set = false;
  // The terminal's own default colour, asked for explicitly (SGR 39 or 49):
  // readable on whatever background the terminal has.
  bool terminalDefault = false;
  // One of the 16 basic colours (0..15) named by its number, as a terminal
  // of 8 or 16 colours is best given its colours; r, g and b then hold
  // xterm's values for it. -1 for a 24-bit colour.
  std::int8_t basic = -1;

  // "#rrggbb" (hex digits in either case). Anything else gives an unset colour.
  static Color Hex(std::string_view hex);
  static Color Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Color{r, g, b, true}; }
  static Color TerminalDefault() { return Color{0, 0, 0, true, true}; }
  // Basic colour `index` (0..7 normal, 8..15 bright); anything else gives
  // an unset colour.
  static Color Basic(int index);

  friend bool operator==(const Color&, const Color&) = default;
};

// HSL lightness below 0.5. An unset colour counts as dark, which is also the
// safer guess for a terminal that never reported its background.
bool IsDark(Color c);

}  // namespace orvik::tui
