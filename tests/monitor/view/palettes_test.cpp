#include "monitor/view/palettes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tui/color_profile.h"

namespace orvik::monitor {
namespace {

// What a terminal shows, in 8-bit channels.
struct rgb {
  double r, g, b;
};

// The terminal's own colours as the measure takes them: black or white
// behind, and a default foreground of xterm's white (7) or black.
rgb background(bool dark) {
  return dark ? rgb{0, 0, 0} : rgb{255, 255, 255};
}

rgb of(tui::Color c) {
  return {static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b)};
}

// The colour the terminal draws for c: its default foreground (or
// background) when c asks for it or is unset. The faint attribute is taken
// at two thirds of the colour's intensity, as terminals that dim the
// colour itself draw it.
rgb shown(tui::Color c, bool dark, bool foreground, bool faint) {
  rgb out;
  if (!c.set || c.terminalDefault) {
    out = foreground ? (dark ? of(tui::Color::Basic(7)) : rgb{0, 0, 0}) : background(dark);
  } else {
    out = of(c);
  }
  if (faint) out = {out.r * 2 / 3, out.g * 2 / 3, out.b * 2 / 3};
  return out;
}

double luminance(rgb c) {
  auto lin = [](double v) {
    v /= 255;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double contrast(rgb a, rgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text must read at 4.5:1; faint text, lines and colour marks (status,
// job colours) at 3:1.
constexpr double text = 4.5, mark = 3.0;

struct style {
  std::string name;
  tui::Color fg, bg;
  double need;
  bool faint = false;
};

std::vector<style> stylesOf(const Palette& p) {
  std::vector<style> out = {
      {"panel text and border", p.border, {}, mark},
      {"faint panel text", p.border, {}, mark, true},
      {"faint text", tui::Color::TerminalDefault(), {}, mark, true},
      {"title", p.title, {}, text},
      {"chart mark", p.mark, {}, text},
      {"status line", p.statusLineFg, p.statusLineBg, text},
      {"selected job", p.selectedFg, p.selectedBg, text},
      {"search match", p.matchFg, p.matchBg, text},
      {"current search match", p.matchFg, p.currentMatchBg, text},
      {"attention", p.attention, {}, mark},
  };
  const auto statuses = [&](const std::string& what, const StatusColors& c) {
    for (const auto& [name, colour] :
         std::vector<std::pair<std::string, tui::Color>>{{"failed", c.failed},
                                                         {"running", c.running},
                                                         {"orphaned", c.orphaned},
                                                         {"cancelled", c.cancelled},
                                                         {"completed", c.completed},
                                                         {"other", c.other}}) {
      out.push_back({what + " " + name, colour, {}, mark});
    }
  };
  statuses("status", p.status);
  statuses("badge", p.badges);
  for (std::size_t i = 0; i < p.slots.size(); ++i) {
    out.push_back({"job slot " + std::to_string(i), p.slots[i].fg, p.slots[i].bg, mark});
  }
  return out;
}

// Every style that reads below its need on the background, as
// "name on dark|light: ratio".
std::vector<std::string> unreadable(const Palette& p, bool dark) {
  std::vector<std::string> out;
  for (const style& s : stylesOf(p)) {
    const double ratio =
        contrast(shown(s.fg, dark, true, s.faint), shown(s.bg, dark, false, false));
    if (ratio < s.need) {
      out.push_back(s.name + " on " + (dark ? "dark" : "light") + ": " + std::to_string(ratio));
    }
  }
  return out;
}

Theme basic(Theme t) {
  t.basic = true;
  return t;
}

struct paletteCase {
  const char* name;
  Theme theme;
  std::vector<bool> backgrounds;  // dark or not; an unknown one is both
};

const std::vector<paletteCase>& paletteCases() {
  static const std::vector<paletteCase> cases = {
      {"dark", Theme(true), {true}},
      {"light", Theme(false), {false}},
      {"unknown", Theme::Unknown(), {true, false}},
      {"8 colours on dark", basic(Theme(true)), {true}},
      {"8 colours on light", basic(Theme(false)), {false}},
      {"8 colours on unknown", basic(Theme::Unknown()), {true, false}},
  };
  return cases;
}

TEST(Palettes, EveryStyleReadsOnItsBackground) {
  for (const paletteCase& c : paletteCases()) {
    for (const bool dark : c.backgrounds) {
      EXPECT_EQ(unreadable(paletteOf(c.theme), dark), std::vector<std::string>{}) << c.name;
    }
  }
}

// The measure itself: the nearest 8 colours of the light palette, which a
// terminal of 8 colours showed before it had a palette of its own, put
// panel text in xterm's white on white.
TEST(Palettes, NearestEightColoursOfTheLightPaletteDoNotRead) {
  Palette nearest = paletteOf(Theme(false));
  const auto reduce = [](tui::Color& c) {
    if (c.set && !c.terminalDefault) c = tui::Color::Basic(tui::Ansi8Index(c.r, c.g, c.b));
  };
  for (tui::Color* c : {&nearest.border, &nearest.title, &nearest.mark, &nearest.statusLineFg,
                        &nearest.statusLineBg, &nearest.selectedFg, &nearest.selectedBg}) {
    reduce(*c);
  }
  const std::vector<std::string> bad = unreadable(nearest, false);
  ASSERT_FALSE(bad.empty());
  EXPECT_TRUE(bad.front().starts_with("panel text and border on light: 1.2")) << bad.front();
}

// A terminal of 8 colours is given its own colours by number (8-15 would
// turn into 0-7 there), or its default; and six jobs get six looks.
TEST(Palettes, FewColoursUseTheTerminalsOwnAndSixDistinctJobColours) {
  for (const paletteCase& c : paletteCases()) {
    if (!c.theme.basic) continue;
    const Palette& p = paletteOf(c.theme);
    for (const style& s : stylesOf(p)) {
      for (const tui::Color& colour : {s.fg, s.bg}) {
        EXPECT_TRUE(!colour.set || colour.terminalDefault ||
                    (colour.basic >= 0 && colour.basic < 8))
            << c.name << ": " << s.name;
      }
    }
    ASSERT_EQ(p.distinctSlots, 6) << c.name;
    for (int i = 0; i < p.distinctSlots; ++i) {
      for (int j = 0; j < i; ++j) {
        const SlotColors& a = p.slots[static_cast<std::size_t>(i)];
        const SlotColors& b = p.slots[static_cast<std::size_t>(j)];
        EXPECT_FALSE(a.fg == b.fg && a.bg == b.bg) << c.name << ": slots " << j << " and " << i;
      }
    }
    EXPECT_FALSE(p.selectedBold) << c.name;
  }
}

}  // namespace
}  // namespace orvik::monitor
