#include "tui/color.h"

#include <algorithm>

namespace orvik::tui {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Color Color::Hex(std::string_view hex) {
  if (hex.size() != 7 || hex[0] != '#') return Color{};
  std::uint8_t channels[3] = {};
  for (int i = 0; i < 3; ++i) {
    const int hi = hexDigit(hex[1 + 2 * i]);
    const int lo = hexDigit(hex[2 + 2 * i]);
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
