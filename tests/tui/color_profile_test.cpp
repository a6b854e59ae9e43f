/*
 * Tests how a colour profile is chosen from environment variables and an optional terminfo colour
 * count. It also tests how SGR colour parameters in output are rewritten to fit the profile:
 * nearest entries of the 256-, 16- or 8-colour palettes, or no colour at all. Other attributes and
 * all other escape sequences pass through.
 */
#include "tui/color_profile.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvik::tui {
namespace {

TEST(ColorProfileTest, DetectsFromEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    ColorProfile want;
  };
  // NO_COLOR counts only when non-empty, and then it beats COLORTERM. COLORTERM counts only as
  // truecolor or 24bit. A TERM ending exactly in "-256color" gives 256 colours, and anything else,
  // including no TERM, gives 16.
  const Case cases[] = {
      {{}, ColorProfile::Ansi16},
      {{{"TERM", "xterm"}}, ColorProfile::Ansi16},
      {{{"TERM", "xterm-256color"}}, ColorProfile::Ansi256},
      {{{"TERM", "screen-256color"}, {"COLORTERM", "truecolor"}}, ColorProfile::TrueColor},
      {{{"TERM", "xterm"}, {"COLORTERM", "24bit"}}, ColorProfile::TrueColor},
      {{{"COLORTERM", "yes"}, {"TERM", "linux"}}, ColorProfile::Ansi16},
      {{{"TERM", "xterm-256colors"}}, ColorProfile::Ansi16},
      {{{"NO_COLOR", "1"}, {"COLORTERM", "truecolor"}}, ColorProfile::NoColor},
      {{{"NO_COLOR", ""}, {"TERM", "xterm-256color"}}, ColorProfile::Ansi256},
  };
  for (const auto& c : cases) {
    // Returning nullptr for an unset variable keeps NO_COLOR="" apart from an unset NO_COLOR.
    auto lookup = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(DetectColorProfile(lookup), c.want) << ::testing::PrintToString(c.env);
  }
}

// What the terminfo entry says wins over the TERM name's suffix; COLORTERM
// still raises a colour entry to truecolor, but never a monochrome one.
TEST(ColorProfileTest, DetectsFromTerminfoEntry) {
  const std::map<std::string, int> entries = {
      {"xterm-mono", -1},
      {"vt100", -1},
      {"xterm", 8},
      {"rxvt", 8},
      {"xterm-16color", 16},
      {"xterm-256color", 256},
      {"xterm-direct", 16777216},
  };
  const TerminfoColors terminfo = [&](std::string_view term) -> std::optional<int> {
    auto it = entries.find(std::string(term));
    if (it == entries.end()) return std::nullopt;
    return it->second;
  };
  struct Case {
    std::map<std::string, std::string> env;
    ColorProfile want;
  };
  // The entry's count decides the profile: negative gives NoColor, 8 gives Ansi8, 16 gives Ansi16,
  // and both 256 and 16777216 give Ansi256. COLORTERM raises 8-colour rxvt to truecolor but leaves
  // the negative vt100 at NoColor.
  const Case cases[] = {
      {{{"TERM", "xterm-mono"}}, ColorProfile::NoColor},
      {{{"TERM", "vt100"}, {"COLORTERM", "truecolor"}}, ColorProfile::NoColor},
      {{{"TERM", "xterm"}}, ColorProfile::Ansi8},
      {{{"TERM", "rxvt"}, {"COLORTERM", "truecolor"}}, ColorProfile::TrueColor},
      {{{"TERM", "xterm-16color"}}, ColorProfile::Ansi16},
      {{{"TERM", "xterm-256color"}}, ColorProfile::Ansi256},
      {{{"TERM", "xterm-direct"}}, ColorProfile::Ansi256},
      {{{"TERM", "xterm-256color"}, {"NO_COLOR", "1"}}, ColorProfile::NoColor},
      // No entry: the rules of the TERM name.
      {{{"TERM", "unknown-256color"}}, ColorProfile::Ansi256},
      {{{"TERM", "unknown"}}, ColorProfile::Ansi16},
      {{{"TERM", "unknown"}, {"COLORTERM", "24bit"}}, ColorProfile::TrueColor},
  };
  for (const auto& c : cases) {
    auto lookup = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(DetectColorProfile(lookup, terminfo), c.want) << ::testing::PrintToString(c.env);
  }
}

TEST(ColorProfileTest, NearestPaletteEntries) {
  EXPECT_EQ(Ansi256Index(255, 0, 0), 196);
  EXPECT_EQ(Ansi256Index(0, 0, 0), 16);
  EXPECT_EQ(Ansi256Index(255, 255, 255), 231);
  // Grey ramp entry 244 is exactly 128 (8 + 10 × 12), nearer than the cube's closest grey at 135.
  EXPECT_EQ(Ansi256Index(128, 128, 128), 244);  // the grey ramp beats the cube
  // Exact cube levels (0, 1, 2): 16 + 36 × 0 + 6 × 1 + 2 = 24.
  EXPECT_EQ(Ansi256Index(0, 95, 135), 24);
  EXPECT_EQ(Ansi16Index(0, 0, 0), 0);
  EXPECT_EQ(Ansi16Index(255, 0, 0), 9);
  EXPECT_EQ(Ansi16Index(190, 10, 10), 1);
  EXPECT_EQ(Ansi16Index(250, 250, 250), 15);
  EXPECT_EQ(Ansi16Index(120, 120, 120), 8);
  EXPECT_EQ(Ansi8Index(255, 0, 0), 1);
  EXPECT_EQ(Ansi8Index(250, 250, 250), 7);
  EXPECT_EQ(Ansi8Index(70, 70, 70), 0);
}

// Eight colours: every colour becomes one of 30-37 or 40-47, bright basic
// colours included, which such a terminal may not show at all.
TEST(ColorProfileTest, ReducesToEightColours) {
  // Bright codes 91 and 104 fold to 31 and 44, palette index 9 folds to 31, and the defaults 39
  // and 49 stay.
  const std::pair<std::string, std::string> cases[] = {
      {"\x1b[38;2;255;0;0mX", "\x1b[31mX"},
      {"\x1b[1;38;2;0;0;0;48;2;255;255;255mX\x1b[0m", "\x1b[1;30;47mX\x1b[0m"},
      {"\x1b[38;5;9mX", "\x1b[31mX"},
      {"\x1b[38;5;4mX", "\x1b[34mX"},
      {"\x1b[91;104mX", "\x1b[31;44mX"},
      {"a\x1b[39;49mb", "a\x1b[39;49mb"},
  };
  for (const auto& [in, want] : cases) {
    std::string out;
    AppendReducedColors(out, in, ColorProfile::Ansi8);
    EXPECT_EQ(out, want) << ::testing::PrintToString(in);
  }
}

TEST(ColorProfileTest, ReducesSgrColours) {
  struct Case {
    std::string in;
    std::string ansi256, ansi16, none;
  };
  // At 256 colours, 38;2 and 48;2 triples become 38;5 and 48;5 indexes, and existing indexes stay.
  // At 16 colours they use 30-37, 90-97 and the matching background codes. With no colour, colour
  // parameters are removed, and an SGR left with nothing, like 39;49, disappears entirely.
  const Case cases[] = {
      {"\x1b[38;2;255;0;0mX", "\x1b[38;5;196mX", "\x1b[91mX", "X"},
      {"\x1b[48;2;0;0;0mX", "\x1b[48;5;16mX", "\x1b[40mX", "X"},
      {"\x1b[1;38;2;0;0;0;48;2;255;255;255mX\x1b[0m", "\x1b[1;38;5;16;48;5;231mX\x1b[0m",
       "\x1b[1;30;107mX\x1b[0m", "\x1b[1mX\x1b[0m"},
      {"a\x1b[39;49mb", "a\x1b[39;49mb", "a\x1b[39;49mb", "ab"},
      {"\x1b[2;22m", "\x1b[2;22m", "\x1b[2;22m", "\x1b[2;22m"},
      {"\x1b[0m", "\x1b[0m", "\x1b[0m", "\x1b[0m"},
      {"\x1b[38;5;9mX", "\x1b[38;5;9mX", "\x1b[91mX", "X"},
      {"\x1b[39mX", "\x1b[39mX", "\x1b[39mX", "X"},
      // Other sequences pass untouched, even broken ones at the end.
      {"\x1b[2Kx\x1b[?25l", "\x1b[2Kx\x1b[?25l", "\x1b[2Kx\x1b[?25l", "\x1b[2Kx\x1b[?25l"},
      {"x\x1b[38;2;1", "x\x1b[38;2;1", "x\x1b[38;2;1", "x\x1b[38;2;1"},
      {"\xe6\x97\xa5 plain", "\xe6\x97\xa5 plain", "\xe6\x97\xa5 plain", "\xe6\x97\xa5 plain"},
  };
  // Truecolor must reproduce the input exactly. out is cleared before each profile, so each
  // comparison sees one call's output.
  for (const auto& c : cases) {
    std::string out;
    AppendReducedColors(out, c.in, ColorProfile::TrueColor);
    EXPECT_EQ(out, c.in);
    out.clear();
    AppendReducedColors(out, c.in, ColorProfile::Ansi256);
    EXPECT_EQ(out, c.ansi256) << ::testing::PrintToString(c.in);
    out.clear();
    AppendReducedColors(out, c.in, ColorProfile::Ansi16);
    EXPECT_EQ(out, c.ansi16) << ::testing::PrintToString(c.in);
    out.clear();
    AppendReducedColors(out, c.in, ColorProfile::NoColor);
    EXPECT_EQ(out, c.none) << ::testing::PrintToString(c.in);
  }
}

}  // namespace
}  // namespace orvik::tui
