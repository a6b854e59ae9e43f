/*
 * Checks the bottom status bar, the refresh-age text and the help box drawn in the lower pane.
 * statusModel builds a model with the clock fixed at fixedNow and the given ids as running jobs.
 * wide(w) gives a layout whose lower rect is w columns, which is the width renderStatusBar draws
 * to. statusLine takes the second of the two lines the bar draws, below the rule, and trims its
 * padding. The tests cover the order of the fields, the 24-column cut of the selected id, cutting
 * to width, the theme colours, visible replacement of control bytes, the age formats, and help's
 * size limits and clipping.
 */
#include "monitor/view/status_bar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "monitor/view/help_lines.h"
#include "monitor/view/plain_text.h"
#include "tui/width.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using plain::plainLines;
using plain::trimRight;

using frametest::fixedNow;

Model statusModel(std::vector<std::string> ids = {}) {
  // Default config and a null second argument; the fixed clock makes each "refresh … ago" field
  // the same on every run.
  Model m = New(Config{}, nullptr);
  m.now = [] { return fixedNow; };
  for (std::string& id : ids) {
    JobSummary j;
    j.JobID = std::move(id);
    j.Status = "running";
    m.jobs.push_back(std::move(j));
  }
  return m;
}

layout wide(int w) {
  layout l;
  // Only the lower rect is filled in; its width of w is what the rule and the status line span.
  l.lower = rect{0, 10, w, 6};
  return l;
}

// The plain status line, trailing padding removed.
std::string statusLine(const Model& m, int w = 200) {
  const std::vector<std::string> lines = plainLines(renderStatusBar(m, wide(w)));
  // Any line count other than two comes back as a marker such as "<1 lines>", so a test fails with
  // the count instead of indexing past the end.
  return lines.size() == 2 ? trimRight(lines[1]) : "<" + std::to_string(lines.size()) + " lines>";
}

TEST(StatusBar, BeforeFirstRefreshWithNoJobs) {
  // Before any refresh the selection is empty and the age is "–".
  EXPECT_EQ(statusLine(statusModel()),
            "jobs: 0 · sel:  · mode: sqlite · refresh – ago · q quit · ? help");
}

TEST(StatusBar, FallbackStaleWarningsAndMalformed) {
  Model m = statusModel({"job-1", "job-2"});
  m.selected = 1;
  m.mode = "fallback";
  m.staleSince = fixedNow;
  m.warnings = 2;
  m.malformed = 4;
  m.lastRefresh = fixedNow - 250ms;
  // Stale and fallback flags follow the mode, then the warning and malformed counts, then the age,
  // with " · " between every field.
  EXPECT_EQ(statusLine(m),
            "jobs: 2 · sel: job-2 · mode: fallback · stale · fallback · warn: 2 · malformed: 4 · "
            "refresh 250ms ago · q quit · ? help");
}

TEST(StatusBar, LongSelectedIdIsCutTo24Columns) {
  const Model m = statusModel({"abcdefghijklmnopqrstuvwxyz0123"});
  // The 30-character id keeps only its first 24 characters, with no ellipsis.
  EXPECT_NE(statusLine(m).find(" · sel: abcdefghijklmnopqrstuvwx · mode"), std::string::npos);
}

TEST(StatusBar, RuleAndLineSpanTheWidthAndCutWhenNarrow) {
  const Model m = statusModel();
  const std::string out = renderStatusBar(m, wide(30));
  const std::vector<std::string> lines = plainLines(out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(tui::Width(lines[0]), 30);
  // "─" takes three bytes in UTF-8, so the first three bytes are the first glyph of the rule.
  EXPECT_EQ(lines[0].substr(0, 3), "─");
  // At 30 columns the line ends after the mode field; at 100 it is padded out to the full width.
  EXPECT_EQ(lines[1], "jobs: 0 · sel:  · mode: sqlite");
  EXPECT_EQ(tui::Width(plainLines(renderStatusBar(m, wide(100)))[1]), 100);
}

TEST(StatusBar, ColoursFollowTheTheme) {
  Model m = statusModel();
  m.dark = true;
  const std::string dark = renderStatusBar(m, wide(80));
  EXPECT_NE(dark.find("\x1b[38;2;232;234;237m\x1b[48;2;58;63;69mjobs: 0"), std::string::npos);
  m.dark = false;
  const std::string light = renderStatusBar(m, wide(80));
  EXPECT_NE(light.find("\x1b[38;2;32;36;42m\x1b[48;2;223;227;232mjobs: 0"), std::string::npos);
  // rfind with position 0 only matches at the start, so the light output must begin with the
  // rule's colour.
  EXPECT_EQ(light.rfind("\x1b[38;2;139;139;139m─", 0), 0u);
}

TEST(StatusBar, SelectedIdIsMadeHarmless) {
  const Model m = statusModel({"evil\x1b]0;title\x07"});
  const std::string line = statusLine(m);
  EXPECT_EQ(line.find('\x07'), std::string::npos);
  // The escape and BEL are shown as visible symbols, so no raw BEL byte is left in the line.
  EXPECT_NE(line.find("sel: evil␛]0;title␇ ·"), std::string::npos) << line;
}

TEST(RefreshAge, Formats) {
  EXPECT_EQ(refreshAge({}, fixedNow), "–");
  EXPECT_EQ(refreshAge(fixedNow - 250ms, fixedNow), "250ms");
  // The part below a millisecond is dropped: 999999us gives 999ms, not 1.0s. From one second up
  // the age has one decimal place: 2349ms gives 2.3s and 125s gives 125.0s.
  EXPECT_EQ(refreshAge(fixedNow - 999999us, fixedNow), "999ms");
  EXPECT_EQ(refreshAge(fixedNow - 2349ms, fixedNow), "2.3s");
  EXPECT_EQ(refreshAge(fixedNow - 1s, fixedNow), "1.0s");
  EXPECT_EQ(refreshAge(fixedNow - 125s, fixedNow), "125.0s");
  // A last refresh later than now comes out as 0ms, never a negative age.
  EXPECT_EQ(refreshAge(fixedNow + 5s, fixedNow), "0ms");  // a clock that went back
}

TEST(Help, TooSmallGivesANotice) {
  const Model m = statusModel();
  // 19 columns or 7 rows gives only the notice, while 20 by 8 draws the box.
  EXPECT_EQ(renderHelp(m, rect{0, 0, 19, 20}), "help needs a larger window");
  EXPECT_EQ(renderHelp(m, rect{0, 0, 60, 7}), "help needs a larger window");
  EXPECT_NE(renderHelp(m, rect{0, 0, 20, 8}), "help needs a larger window");
}

TEST(Help, BoxedKeyListCutToTheBox) {
  const Model m = statusModel();
  const std::vector<std::string> lines = plainLines(renderHelp(m, rect{0, 0, 46, 10}));
  const std::vector<std::string> want = {
      "╭─ Help ─────────────────────────────────────╮",
      "│orvik monitor                               │",
      "│                                            │",
      "│up/down or j/k   move in list/table         │",
      "│tab / shift+tab  move focus                 │",
      "│enter            pin/unpin job              │",
      "│left/right [ ]   pan x                      │",
      "│+/-/pgup/pgdn    zoom x (also = and _)      │",
      "│t                return to live tail        │",
      "╰────────────────────────────────────────────╯",
  };
  EXPECT_EQ(lines, want);
  // In a 20-by-20 rect the box fills all 20 lines, and each key description is cut to the inner
  // width.
  const std::vector<std::string> narrow = plainLines(renderHelp(m, rect{0, 0, 20, 20}));
  ASSERT_EQ(narrow.size(), 20u);
  const std::size_t quit = plain::helpLineOf(narrow, "q or ctrl+c");
  ASSERT_LT(quit + 1, narrow.size());
  // The quit description loses its end to fit the 18 inner columns, and the line after it is
  // blank.
  EXPECT_EQ(narrow[quit], "│q or ctrl+c      q│");
  EXPECT_EQ(narrow[quit + 1], "│                  │");
}

}  // namespace
}  // namespace orvik::monitor
