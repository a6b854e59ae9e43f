// What the bell shows: a status bar part while it is on, and its help line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/view/help_lines.h"
#include "monitor/view/plain_text.h"
#include "monitor/view/status_bar.h"

namespace orvik::monitor {
namespace {

using plain::plainLines;

// With the bell off the status bar's second line holds no "bell"; with it on, "bell" sits between
// the mode and refresh parts, joined by middle dots.
TEST(BellMarks, StatusBarSaysBellWhileOn) {
  Model m = New(Config{}, nullptr);
  layout l;
  l.lower = rect{0, 0, 120, 10};
  const std::string off = plainLines(renderStatusBar(m, l))[1];
  EXPECT_EQ(off.find("bell"), std::string::npos);
  m.bell.on = true;
  const std::string on = plainLines(renderStatusBar(m, l))[1];
  EXPECT_NE(on.find("mode: sqlite · bell · refresh – ago"), std::string::npos) << on;
}

// The bell's help line comes after the quit line and the blank line below it, reading key then
// description, padded to the box's width.
TEST(BellMarks, HelpListsTheKeyAfterTheOthers) {
  const Model m = New(Config{}, nullptr);
  const std::vector<std::string> lines = plainLines(renderHelp(m, rect{0, 0, 60, 20}));
  const std::size_t quit = plain::helpLineOf(lines, "q or ctrl+c");
  const std::size_t bell = plain::helpLineOf(lines, "b");
  ASSERT_LT(bell, lines.size());
  EXPECT_GT(bell, quit + 1) << "after the lines that were there before it";
  // The line right after quit is blank inside the border.
  EXPECT_EQ(lines[quit + 1], "│                                                          │");
  EXPECT_EQ(lines[bell], "│b                bell: job end/stall/diverge              │");
}

}  // namespace
}  // namespace orvik::monitor
