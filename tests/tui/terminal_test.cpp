/*
 * Checks two terminal checks against fixed TERM values. CheckTerminalType must refuse an unset,
 * empty or "dumb" TERM, each with its own message, and accept other names, including ones that
 * only begin with "dumb". ConsoleFontType must hold for "linux" and for names that extend it after
 * a dash, and not for look-alikes, the empty name or null.
 */
#include "tui/terminal.h"

#include <gtest/gtest.h>

#include <string>

namespace orvik::tui {
namespace {

TEST(TerminalTest, RefusesATerminalTypeThatCannotShowAFullScreenDisplay) {
  struct Case {
    const char* term;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {nullptr, "TERM is not set, so the terminal cannot show a full-screen display (set TERM)"},
      {"", "TERM is empty, so the terminal cannot show a full-screen display (set TERM)"},
      {"dumb", "terminal \"dumb\" cannot show a full-screen display (set TERM)"},
      {"vt100", ""},
      {"xterm-256color", ""},
      {"dumb-ish", ""},
  };
  for (const Case& c : cases) {
    const Status st = CheckTerminalType(c.term);
    // A null term cannot be streamed into the trace, so it is labelled "(unset)".
    SCOPED_TRACE(c.term ? c.term : "(unset)");
    if (c.error.empty()) {
      EXPECT_TRUE(st.ok()) << st.error().message();
    } else {
      // ASSERT stops this case before error() is read from a status that turned out ok.
      ASSERT_FALSE(st.ok());
      EXPECT_EQ(st.error().message(), c.error);
    }
  }
}

TEST(TerminalTest, OnlyTheLinuxConsoleLacksBrailleAndRoundedCorners) {
  for (const char* term : {"linux", "linux-16color", "linux-c"})
    EXPECT_TRUE(ConsoleFontType(term)) << term;
  for (const char* term : {"xterm", "xterm-256color", "linuxish", "screen.linux", ""}) {
    EXPECT_FALSE(ConsoleFontType(term)) << term;
  }
  EXPECT_FALSE(ConsoleFontType(nullptr));
}

}  // namespace
}  // namespace orvik::tui
