#include "tui/color_profile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace orvik::tui {
namespace {

TEST(ColorProfileTest, DetectsFromEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    ColorProfile want;
  };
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
    auto lookup = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(DetectColorProfile(lookup), c.want) << ::testing::PrintToString(c.env);
  }
}

TEST(ColorProfileTest, NearestPaletteEntries) {
  EXPECT_EQ(Ansi256Index(255, 0, 0), 196);
  EXPECT_EQ(Ansi256Index(0, 0, 0), 16);
  EXPECT_EQ(Ansi256Index(255, 255, 255), 231);
  EXPECT_EQ(Ansi256Index(128, 128, 128), 244);  // the grey ramp beats the cube
  EXPECT_EQ(Ansi256Index(0, 95, 135), 24);
  EXPECT_EQ(Ansi16Index(0, 0, 0), 0);
  EXPECT_EQ(Ansi16Index(255, 0, 0), 9);
  EXPECT_EQ(Ansi16Index(190, 10, 10), 1);
  EXPECT_EQ(Ansi16Index(250, 250, 250), 15);
  EXPECT_EQ(Ansi16Index(120, 120, 120), 8);
}

TEST(ColorProfileTest, ReducesSgrColours) {
  struct Case {
    std::string in;
    std::string ansi256, ansi16, none;
  };
  const Case cases[] = {
      {"\x1b[38;2;255;0;0mX", "\x1b[38;5;196mX", "\x1b[91mX", "X"},
      {"\x1b[48;2;0;0;0mX", "\x1b[48;5;16mX", "\x1b[40mX", "X"},
      {"\x1b[1;38;2;0;0;0;48;2;255;255;255mX\x1b[0m", "\x1b[1;38;5;16;48;5;231mX\x1b[0m",
       "\x1b[1;30;107mX\x1b[0m", "\x1b[1mX\x1b[0m"},
      {"a\x1b[39;49mb", "a\x1b[39;49mb", "a\x1b[39;49mb", "ab"},
      {"\x1b[2;22m", "\x1b[2;22m", "\x1b[2;22m", "\x1b[2;22m"},
      {"\x1b[0m", "\x1b[0m", "\x1b[0m", "\x1b[0m"},
      {"\x1b[38;5;9mX", "\x1b[38;5;9mX", "\x1b[91mX", "X"},
      // Other sequences pass untouched, even broken ones at the end.
      {"\x1b[2Kx\x1b[?25l", "\x1b[2Kx\x1b[?25l", "\x1b[2Kx\x1b[?25l", "\x1b[2Kx\x1b[?25l"},
      {"x\x1b[38;2;1", "x\x1b[38;2;1", "x\x1b[38;2;1", "x\x1b[38;2;1"},
      {"\xe6\x97\xa5 plain", "\xe6\x97\xa5 plain", "\xe6\x97\xa5 plain", "\xe6\x97\xa5 plain"},
  };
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
