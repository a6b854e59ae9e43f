#include "tui/terminfo.h"

#include <gtest/gtest.h>

namespace orvik::tui {
namespace {

// Entries of the terminfo database that every Debian system has.
TEST(TerminfoTest, ReadsTheColoursOfAnEntry) {
  EXPECT_EQ(TerminfoColorCount("xterm-256color"), 256);
  EXPECT_EQ(TerminfoColorCount("xterm"), 8);
  EXPECT_EQ(TerminfoColorCount("vt100"), -1);  // an entry without colours
  EXPECT_EQ(TerminfoColorCount("no-such-terminal-type"), std::nullopt);
  EXPECT_EQ(TerminfoColorCount(""), std::nullopt);
  // A lookup leaves nothing behind that changes the next one.
  EXPECT_EQ(TerminfoColorCount("xterm-256color"), 256);
}

TEST(TerminfoTest, ReadsWhetherAnEntryHasAScrollRegion) {
  EXPECT_EQ(TerminfoScrollRegion("xterm-256color"), true);
  EXPECT_EQ(TerminfoScrollRegion("vt100"), true);
  EXPECT_EQ(TerminfoScrollRegion("dumb"), false);
  EXPECT_EQ(TerminfoScrollRegion("no-such-terminal-type"), std::nullopt);
}

}  // namespace
}  // namespace orvik::tui
