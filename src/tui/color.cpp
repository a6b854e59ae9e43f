#include "tui/color.h"

#include <algorithm>

#include "base/hex.h"

namespace orvik::tui {

Color Color::Hex(std::string_view hex) {
  if (hex.size() != 7 || hex[0] != '#') return Color{};
  std::uint8_t channels[3] = {};
  for (int i = 0; i < 3; ++i) {
    const int hi = HexDigitValue(hex[1 + 2 * i]);
    const int lo = HexDigitValue(hex[2 + 2 * i]);
    if (hi < 0 || lo < 0) return Color{};
    channels[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return Rgb(channels[0], channels[1], channels[2]);
}

bool IsDark(Color c) {
  if (!c.set) return true;
  // HSL lightness is the mean of the largest and smallest channel; comparing
  // the sum against 255 keeps this exact in integers.
  const int hi = std::max({c.r, c.g, c.b});
  const int lo = std::min({c.r, c.g, c.b});
  return hi + lo < 255;
}

}  // namespace orvik::tui
