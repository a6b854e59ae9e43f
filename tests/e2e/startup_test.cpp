// Start-up and shut-down of the real monitor in a terminal: the notices it
// shows before there is a dashboard, the empty state home, and the
// terminal it leaves behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "e2e/monitor_harness.h"
#include "e2e/panels.h"

namespace orvik::e2e {
namespace {

std::set<std::string> Words(const std::string& text) {
  std::set<std::string> words;
  std::istringstream in(text);
  std::string w;
  while (in >> w) words.insert(w);
  return words;
}

TEST(E2EStartup, EmptyStateHomeShowsMessageAndChangesNothing) {
  orvik::testing::TempDir dir("orvik-e2e");
  const std::string home = dir.Join("home");
  std::filesystem::create_directories(home);
  const auto before = orvik::testing::SnapshotDir(home);

  auto tm = StartMonitor(home, 120, 30);
  ASSERT_TRUE(tm);
  ASSERT_TRUE(
      tm->WaitForText("no jobs found: jobs.sqlite is missing and no event mirrors are present"));
  const Screen& s = tm->last();
  EXPECT_TRUE(s.FindBox("Status")) << s.text();
  EXPECT_TRUE(s.Contains("jobs 0 · events 0")) << s.text();
  EXPECT_TRUE(s.Contains("running 0  completed 0  failed 0  cancelled 0  orphaned 0")) << s.text();
  EXPECT_NE(StatusLine(s).find("jobs: 0 · sel:  · mode: fallback · fallback"), std::string::npos)
      << StatusLine(s);

  ASSERT_TRUE(tm->Keys({"q"}));
  ASSERT_TRUE(tm->WaitForText(kExitMarker));
  EXPECT_EQ(orvik::testing::SnapshotDir(home), before) << "the monitor must not write the home";
}

TEST(E2EStartup, TooSmallNoticeFollowsTheWindowSize) {
  orvik::testing::TempDir dir("orvik-e2e");
  auto tm = StartMonitor(dir.Join("home"), 49, 20);
  ASSERT_TRUE(tm);
  ASSERT_TRUE(tm->WaitForText("terminal too small: 49x20 (minimum 50x14)"));

  ASSERT_TRUE(tm->Resize(120, 13));
  ASSERT_TRUE(tm->WaitForText("terminal too small: 120x13 (minimum 50x14)"));
  EXPECT_FALSE(tm->last().Contains("Orvik monitor"));

  ASSERT_TRUE(tm->Resize(120, 30));
  ASSERT_TRUE(tm->WaitForText("Orvik monitor"));
  EXPECT_FALSE(tm->last().Contains("terminal too small"));
}

// Both quit keys end the program with 0 and give the terminal back: the
// main screen, no mouse reporting, a visible cursor, and the line
// discipline the shell had (canonical input with echo).
class E2EQuit : public ::testing::TestWithParam<const char*> {};

TEST_P(E2EQuit, QuitRestoresTheTerminal) {
  orvik::testing::TempDir dir("orvik-e2e");
  ASSERT_TRUE(WriteDemoSnapshot(dir.Join("home")));
  auto tm = StartMonitor(dir.Join("home"), 120, 40);
  ASSERT_TRUE(tm);
  ASSERT_TRUE(tm->WaitForText("Jobs (14)"));
  EXPECT_EQ(tm->Format("#{alternate_on}"), "1");
  EXPECT_EQ(tm->Format("#{mouse_button_flag} #{mouse_sgr_flag}"), "1 1");

  ASSERT_TRUE(tm->Keys({GetParam()}));
  ASSERT_TRUE(tm->WaitForText(std::string(kExitMarker) + "0"));
  ASSERT_TRUE(tm->WaitForText("icanon"));  // stty -a has printed
  const Screen& s = tm->last();
  EXPECT_FALSE(s.Contains("Orvik monitor")) << "the dashboard must be gone:\n" << s.text();
  const std::set<std::string> flags = Words(s.text());
  for (const char* flag : {"icanon", "echo", "isig", "icrnl", "opost"}) {
    EXPECT_TRUE(flags.count(flag)) << flag << " is off:\n" << s.text();
    EXPECT_FALSE(flags.count(std::string("-") + flag)) << s.text();
  }
  EXPECT_EQ(tm->Format("#{alternate_on}"), "0");
  EXPECT_EQ(tm->Format("#{mouse_any_flag}#{mouse_button_flag}#{mouse_all_flag}#{mouse_sgr_flag}"),
            "0000");
  EXPECT_EQ(tm->Format("#{cursor_flag}"), "1");
}

INSTANTIATE_TEST_SUITE_P(Keys, E2EQuit, ::testing::Values("q", "C-c"), [](const auto& info) {
  return std::string(info.param) == "q" ? "q" : "ctrl_c";
});

// "Q" and the space bar are no quit keys: after them the monitor still
// answers a key.
TEST(E2EStartup, OtherKeysDoNotQuit) {
  orvik::testing::TempDir dir("orvik-e2e");
  auto tm = StartMonitor(dir.Join("home"), 120, 30);
  ASSERT_TRUE(tm);
  ASSERT_TRUE(tm->WaitForText("no jobs found"));
  ASSERT_TRUE(tm->Keys({"Q", "Space", "?"}));
  ASSERT_TRUE(tm->WaitForText("╭─ Help"));
  EXPECT_FALSE(tm->last().Contains(kExitMarker));
}

}  // namespace
}  // namespace orvik::e2e
