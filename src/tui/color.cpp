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

Color Color::Basic(int index) {
  // xterm's default values; terminals differ, but these are the ones most
  // themes start from.
  static constexpr std::uint8_t kLevels[16][3] = {
      {0, 0, 0},     {205, 0, 0},     {0, 205, 0},     {205, 205, 0},  {0, 0, 238}, {205, 0, 205},
      {0, 205, 205}, {229, 229, 229}, {127, 127, 127}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
      {92, 92, 255}, {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  if (index < 0 || index > 15) return Color{};
  const auto* v = kLevels[index];
  Color c = Rgb(v[0], v[1], v[2]);
  c.basic = static_cast<std::int8_t>(index);
  return c;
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
