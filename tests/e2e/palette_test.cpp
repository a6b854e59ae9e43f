// The colours a terminal of 8 colours on a light background is given, read
// from the bytes the monitor writes to it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/monitor_harness.h"
#include "e2e/screen.h"
#include "support/process.h"

namespace orvik::e2e {
namespace {

// The foreground and background of the text as the SGR sequences in `out`
// leave them: "" for the terminal's default, else the parameters that set it.
struct pen {
  std::string fg, bg;
};

void apply(std::string_view params, pen& p) {
  std::vector<std::string> ps;
  std::size_t at = 0;
  while (true) {
    const std::size_t semi = params.find(';', at);
    ps.emplace_back(params.substr(at, semi == std::string_view::npos ? semi : semi - at));
    if (semi == std::string_view::npos) break;
    at = semi + 1;
  }
  for (std::size_t i = 0; i < ps.size(); ++i) {
    const int n = ps[i].empty() ? 0 : std::stoi(ps[i]);
    if (n == 0) {
      p = pen{};
    } else if (n == 39) {
      p.fg.clear();
    } else if (n == 49) {
      p.bg.clear();
    } else if (n == 38 || n == 48) {
      // An extended colour: its mode and values go with it.
      std::string colour = ps[i];
      const std::size_t take = i + 1 < ps.size() && ps[i + 1] == "2" ? 4 : 2;
      for (std::size_t k = 1; k <= take && i + 1 < ps.size(); ++k) colour += ";" + ps[++i];
      (n == 38 ? p.fg : p.bg) = colour;
    } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
      p.fg = ps[i];
    } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
      p.bg = ps[i];
    }
  }
}

// Every foreground that printable text was drawn in on the terminal's own
// background.
std::vector<std::string> foregroundsOnDefault(std::string_view out) {
  std::vector<std::string> seen;
  pen p;
  for (std::size_t i = 0; i < out.size();) {
    if (out[i] == '\x1b') {
      std::size_t j = i + 1;
      if (j < out.size() && out[j] == '[') {
        ++j;
        const std::size_t start = j;
        while (j < out.size() && !(out[j] >= 0x40 && out[j] <= 0x7e)) ++j;
        if (j < out.size() && out[j] == 'm') apply(out.substr(start, j - start), p);
      }
      i = j + 1;
      continue;
    }
    if (static_cast<unsigned char>(out[i]) > ' ' && p.bg.empty()) {
      if (std::find(seen.begin(), seen.end(), p.fg) == seen.end()) seen.push_back(p.fg);
    }
    ++i;
  }
  return seen;
}

// xterm's own type gives 8 colours; with COLORFGBG saying white and no
// answer to the colour query (tmux gives none), the background is light.
TEST(E2EPalette, EightColoursOnALightBackgroundDrawNoTextInWhiteOrLightGrey) {
  orvik::testing::TempDir dir("orvik-e2e");
  const std::string home = dir.Join("home");
  ASSERT_TRUE(WriteDemoSnapshot(home));
  MonitorLaunch launch;
  launch.env = {"TERM=xterm", "COLORTERM=", "COLORFGBG=0;15"};
  auto tm = StartMonitor(home, 160, 48, launch);
  ASSERT_TRUE(tm);
  const std::string out = dir.Join("pane.out");
  ASSERT_TRUE(tm->PipeOutput(out));
  ASSERT_TRUE(tm->WaitForText("Orvik monitor"));
  // A new size draws the whole screen again, now into the file.
  ASSERT_TRUE(tm->Resize(150, 48));
  ASSERT_TRUE(tm->WaitUntil("the frame written", [&](const Screen&) {
    return FileFrom(out, 0).find("Orvik monitor") != std::string::npos &&
           FileFrom(out, 0).find("Jobs (") != std::string::npos;
  }));
  ASSERT_TRUE(tm->WaitForText("Metrics"));
  const std::string bytes = FileFrom(out, 0);
  EXPECT_EQ(bytes.find("38;2;"), std::string::npos);
  EXPECT_EQ(bytes.find("38;5;"), std::string::npos);
  const std::vector<std::string> fgs = foregroundsOnDefault(bytes);
  for (const char* light : {"37", "97", "90"}) {
    EXPECT_TRUE(std::find(fgs.begin(), fgs.end(), light) == fgs.end()) << "text in SGR " << light;
  }
  // Text there is, in the terminal's own foreground.
  EXPECT_TRUE(std::find(fgs.begin(), fgs.end(), "") != fgs.end());
}

// The Linux console's font has no braille and no rounded corners.
TEST(E2EPalette, TheLinuxConsoleGetsSquareCornersAndNoBraille) {
  orvik::testing::TempDir dir("orvik-e2e");
  const std::string home = dir.Join("home");
  ASSERT_TRUE(WriteDemoSnapshot(home));
  MonitorLaunch launch;
  launch.env = {"TERM=linux", "COLORTERM="};
  auto tm = StartMonitor(home, 160, 48, launch);
  ASSERT_TRUE(tm);
  // The charts are there once their series have come, drawn in half blocks.
  ASSERT_TRUE(tm->WaitUntil("charts in half blocks", [](const Screen& s) {
    return s.Contains("┌─ Metrics") &&
           DecodeUTF8(s.text()).find_first_of(U"▀▄") != std::u32string::npos;
  }));
  const std::u32string screen = DecodeUTF8(tm->last().text());
  EXPECT_EQ(screen.find_first_of(U"╭╮╰╯"), std::u32string::npos);
  EXPECT_EQ(std::count_if(screen.begin(), screen.end(),
                          [](char32_t c) { return c > 0x2800 && c <= 0x28FF; }),
            0);
}

}  // namespace
}  // namespace orvik::e2e
