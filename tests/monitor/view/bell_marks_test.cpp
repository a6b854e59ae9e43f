// What the bell shows: a status bar part while it is on, and its help line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/view/plain_text.h"
#include "monitor/view/status_bar.h"

namespace orvik::monitor {
namespace {

using plain::plainLines;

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

TEST(BellMarks, HelpListsTheKeyAfterTheOthers) {
  const Model m = New(Config{}, nullptr);
  const std::vector<std::string> lines = plainLines(renderHelp(m, rect{0, 0, 46, 20}));
  EXPECT_EQ(lines[15], "│q or ctrl+c      quit                       │");
  EXPECT_EQ(lines[16], "│                                            │");
  EXPECT_EQ(lines[17], "│b                toggle bell on job end     │");
}

}  // namespace
}  // namespace orvik::monitor
