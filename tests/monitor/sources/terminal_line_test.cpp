// Log lines as a terminal leaves them: only the text after the last carriage
// return shows.

#include "monitor/sources/terminal_line.h"

#include <gtest/gtest.h>

#include <string>

namespace orvik::monitor {
namespace {

// Trailing carriage returns are dropped first, so "a: 10%\ra: 90%\r" shows "a: 90%" and a line of
// only CRs shows nothing.
TEST(TerminalLine, ShowsTheTextAfterTheLastCarriageReturn) {
  struct Case {
    const char* name;
    std::string line;
    std::string want;
  };
  // A CR splits the line by byte, even inside a cut UTF-8 sequence, so a stray continuation byte
  // after it is kept as is.
  const Case cases[] = {
      {"no carriage return", "step 3 loss 0.25", "step 3 loss 0.25"},
      {"progress bar", "\rtrain: 0%|  |\rtrain: 5%|▏ |\rtrain: 100%|██|", "train: 100%|██|"},
      {"trailing CR (CR LF file)", "epoch 1 done\r", "epoch 1 done"},
      {"redraw then trailing CR", "a: 10%\ra: 90%\r", "a: 90%"},
      {"CR only", "\r", ""},
      {"CRs only", "\r\r\r", ""},
      {"overdrawn then ended", "old text\r\r", "old text"},
      {"CR between wide characters", "漢字の進捗\r進捗 50%", "進捗 50%"},
      {"CR right after a wide character", "訓練\r", "訓練"},
      {"CR inside a cut UTF-8 sequence", "\xe6\xbc\r\xa2z", "\xa2z"},
      {"other controls stay", "a\tb\x1b[1m\x00c", std::string("a\tb\x1b[1m\x00c", 8)},
  };
  for (const Case& c : cases) {
    // Names the failing row, since every case runs under the same assertion.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(terminalLine(c.line), c.want);
  }
}

}  // namespace
}  // namespace orvik::monitor
