// Every colour drawn on the terminal's own background reads on it: text at
// 4.5:1 at least, status and job colours at 3:1, against black for the dark
// palette and white for the light one. Checked as written and as a
// 256-colour terminal shows it, which is what most multiplexers give.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "monitor/model/palette.h"
#include "monitor/view/colors.h"
#include "tui/color.h"
#include "tui/color_profile.h"

namespace orvik::monitor {
namespace {

double channel(std::uint8_t v) {
  const double c = v / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(tui::Color c) {
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

double contrast(tui::Color a, tui::Color b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour a 256-colour terminal shows for c (the cube and grey ramp of the
// xterm palette).
tui::Color as256(tui::Color c) {
  const int index = tui::Ansi256Index(c.r, c.g, c.b);
  if (index >= 232) {
    const auto v = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return tui::Color::Rgb(v, v, v);
  }
  static constexpr std::uint8_t levels[] = {0, 95, 135, 175, 215, 255};
  const int i = index - 16;
  return tui::Color::Rgb(levels[i / 36], levels[i / 6 % 6], levels[i % 6]);
}

struct Use {
  std::string name;
  tui::Color color;
  double least;
};

std::vector<Use> usesOn(bool dark) {
  std::vector<Use> uses = {{"title", titleColor(dark), 4.5}};
  for (const char* status : {"failed", "running", "orphaned", "cancelled", "completed", "queued"}) {
    uses.push_back({std::string("status ") + status, statusColor(status, dark), 3.0});
  }
  for (int slot = 0; slot < NumPaletteSlots; ++slot) {
    uses.push_back({"slot " + std::to_string(slot), slotColor(slot, dark), 3.0});
  }
  return uses;
}

TEST(Contrast, EveryColourReadsOnItsBackground) {
  for (bool dark : {true, false}) {
    const tui::Color background = dark ? tui::Color::Rgb(0, 0, 0) : tui::Color::Rgb(255, 255, 255);
    for (const Use& u : usesOn(dark)) {
      SCOPED_TRACE(u.name + (dark ? " on black" : " on white"));
      EXPECT_GE(contrast(u.color, background), u.least);
      EXPECT_GE(contrast(as256(u.color), background), u.least) << "as 256 colours";
    }
  }
}

}  // namespace
}  // namespace orvik::monitor
