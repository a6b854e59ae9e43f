#include "monitor/view/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/utf8.h"
#include "tui/width.h"

namespace orvik::monitor {
namespace {

// True when s is valid UTF-8 with no control character other than tab: the
// terminal can show it without acting on any of it.
::testing::AssertionResult harmless(const std::string& s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    const DecodedRune d = DecodeRune(s, pos);
    if (d.rune == kInvalidRune) {
      return ::testing::AssertionFailure() << "invalid UTF-8 at byte " << pos;
    }
    const bool control = (d.rune < 0x20 && d.rune != U'\t') || (d.rune >= 0x7f && d.rune <= 0x9f);
    if (control) {
      return ::testing::AssertionFailure()
             << "control U+" << std::hex << unsigned(d.rune) << " at byte " << std::dec << pos;
    }
    pos += d.size;
  }
  return ::testing::AssertionSuccess();
}

TEST(SafeText, ReplacesControlsAndInvalidBytesVisibly) {
  struct tc {
    const char* name;
    std::string in;
    std::string want;
  };
  const tc cases[] = {
      {"plain ascii", "train resnet-50 --lr 0.1", "train resnet-50 --lr 0.1"},
      {"tab kept for the styling to expand", "a\tb", "a\tb"},
      {"wide and accented text kept", "日本 café", "日本 café"},
      {"clear screen", "\x1b[2Jgone", "␛[2Jgone"},
      {"cursor home", "\x1b[H", "␛[H"},
      {"osc title ended by BEL", "\x1b]0;pwned\x07", "␛]0;pwned␇"},
      {"osc title ended by ST", "\x1b]2;t\x1b\\", "␛]2;t␛\\"},
      {"newline and carriage return", "a\nb\rc", "a␊b␍c"},
      {"nul and DEL", std::string("a\0b\x7f", 4), "a␀b␡"},
      {"C1 CSI encoded as UTF-8",
       "\xc2\x9b"
       "31m",
       "\uFFFD31m"},
      {"C1 NEL and ST encoded", "\xc2\x85\xc2\x9c", "\uFFFD\uFFFD"},
      {"raw C1 CSI byte",
       "\x9b"
       "2J",
       "\uFFFD2J"},
      {"invalid bytes", "ok\xff\xfe", "ok\uFFFD\uFFFD"},
      {"cut multibyte sequence", "ab\xe6\x97", "ab\uFFFD\uFFFD"},
      {"overlong slash", "\xc0\xaf", "\uFFFD\uFFFD"},
      {"surrogate", "\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"empty", "", ""},
  };
  for (const tc& c : cases) {
    const std::string got = safeText(c.in);
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_TRUE(harmless(got)) << c.name;
  }
}

TEST(SafeText, EveryReplacementTakesOneColumn) {
  // Replacements must not shift the columns of the text that follows.
  const std::string s = safeText("\x1b\x07\x9b\xc2\x9b\x7f\xff");
  EXPECT_EQ(tui::Width(s), 6);
}

TEST(SafeText, EveryByteValueComesOutHarmless) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_TRUE(harmless(safeText(all)));
}

TEST(Truncate, CutsByTheFramesWidth) {
  struct tc {
    std::string in;
    int w;
    std::string want;
  };
  const tc cases[] = {
      {"abcdef", 4, "abcd"},          // plain text: no ellipsis
      {"abcd", 4, "abcd"},            // fits exactly
      {"ab界", 3, "ab…"},             // the wide char would straddle the last column
      {"界界", 3, "界…"},             //
      {"界界", 4, "界界"},            //
      {"a界界", 3, "a界"},            // the sum lands exactly on w: nothing added
      {"anything", 0, ""},            //
      {"anything", -2, ""},           //
      {"", 5, ""},                    //
      {"abc\xff\xfe", 4, "abc\xff"},  // an invalid byte counts one column
  };
  for (const tc& c : cases) EXPECT_EQ(truncate(c.in, c.w), c.want) << c.in << " / " << c.w;
}

TEST(Truncate, NeverWiderThanAskedForEmojiAndClusters) {
  struct tc {
    std::string in;
    int w;
    std::string want;
  };
  const tc cases[] = {
      {"ab😀", 3, "ab…"},   // a two-column emoji straddles
      {"ab😀c", 4, "ab😀"},  //
      {"ae\xcc\x81"
       "b",
       2, "ae\xcc\x81"},  // a letter and its combining mark stay one
      {"\xf0\x9f\x87\xaf\xf0\x9f\x87\xb5x", 2, "\xf0\x9f\x87\xaf\xf0\x9f\x87\xb5"},  // a flag
  };
  for (const tc& c : cases) {
    const std::string got = truncate(c.in, c.w);
    EXPECT_EQ(got, c.want) << c.in << " / " << c.w;
    EXPECT_LE(tui::Width(got), c.w) << c.in;
  }
  for (int w = 1; w <= 12; ++w) {
    EXPECT_LE(tui::Width(truncate("界😀e\xcc\x81x👍🏽界\tz", w)), w) << w;
  }
}

// Sanitising only the start that can show gives the same cut as the whole
// text, for every kind of ordinary text and any width.
TEST(FitText, CutsLikeSanitisingTheWholeText) {
  const std::string pieces[] = {
      "plain ascii words ",
      "界面",
      "e\xcc\x81",
      "😀",
      "\x1b[2J",
      "\t",
      "\n\r",
      "\xff\xfe",
      "\xc2\x85",
      "\xf0\x9f\x87\xaf\xf0\x9f\x87\xb5",
  };
  for (const std::string& piece : pieces) {
    for (int repeat : {1, 3, 200}) {
      std::string text;
      for (int i = 0; i < repeat; ++i) text += piece + "x";
      for (int w = -1; w <= 90; ++w) {
        ASSERT_EQ(fitText(text, w), truncate(safeText(text), w))
            << ::testing::PrintToString(piece) << " x" << repeat << " in " << w;
      }
    }
  }
}

TEST(FitText, AHugeTextCostsItsVisiblePart) {
  std::string huge(10 << 20, 'n');
  huge[20] = '\x1b';
  EXPECT_EQ(fitText(huge, 24), std::string(20, 'n') + "␛nnn");
  // Unsanitised, the escape and the byte after it take no column, as the
  // frame measures them.
  EXPECT_EQ(truncate(huge, 24), huge.substr(0, 26));
}

TEST(RuneWidth, WideRangesAndExceptions) {
  struct tc {
    char32_t c;
    int want;
  };
  const tc cases[] = {
      {U'a', 1},   {0x754C, 2},  // 界
      {0xAC00, 2},               // 가
      {0x303F, 1},               // the one narrow code point inside a wide range
      {0x303E, 2}, {0x1100, 2}, {0x115F, 2}, {0x1160, 1},
      {0xFF01, 2}, {0xFF61, 1}, {0xFFE6, 2}, {0x1F600, 1},  // above U+FFFF always 1
      {0x0301, 1},                                          // combining mark
      {0x1B, 1},                                            // control
  };
  for (const tc& c : cases) EXPECT_EQ(runeWidth(c.c), c.want) << std::hex << unsigned(c.c);
}

TEST(PadToHeight, AddsOrDropsLines) {
  EXPECT_EQ(padToHeight("a", 3), "a\n\n");
  EXPECT_EQ(padToHeight("a\nb\nc", 2), "a\nb");
  EXPECT_EQ(padToHeight("a\nb\nc", 1), "a");
  EXPECT_EQ(padToHeight("a\nb", 2), "a\nb");
  EXPECT_EQ(padToHeight("", 1), "");
  EXPECT_EQ(padToHeight("", 2), "\n");
  EXPECT_EQ(padToHeight("a\nb", 0), "");
  EXPECT_EQ(padToHeight("a\n", 1), "a");  // a trailing newline starts a second, empty line
}

std::string repeat(const std::string& g, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += g;
  return out;
}

TEST(ProgressBar, FillsRoundedShareAndClamps) {
  struct tc {
    double p;
    int w;
    std::string want;
  };
  const tc cases[] = {
      {50, 10, repeat("█", 5) + repeat("░", 5)},
      {5, 10, "█" + repeat("░", 9)},  // 0.5 cells round up
      {4.9, 10, repeat("░", 10)},
      {100, 5, repeat("█", 5)},
      {150, 8, repeat("█", 8)},
      {-3, 8, repeat("░", 8)},
      {42.4, 4, " 42%"},  // too narrow for a bar
      {150, 4, "150%"},   // the bare text is not clamped
      {7, 0, "  7%"},
  };
  for (const tc& c : cases) EXPECT_EQ(progressBar(c.p, c.w), c.want) << c.p << " / " << c.w;
}

TEST(ProgressBar, NonFiniteDrawsAnEmptyBar) {
  EXPECT_EQ(progressBar(std::nan(""), 6), repeat("░", 6));
}

TEST(FormatTimestamp, TimeOfDay) {
  struct tc {
    std::string in;
    std::string want;
  };
  const tc cases[] = {
      {"2024-05-01T12:34:56.789123Z", "12:34:56.789"},
      {"2024-05-01T12:34:56Z", "12:34:56"},
      {"2024-05-01T12:34:56.789", "12:34:56"},  // 23 bytes: not longer than 23
      {"2024-05-01T12:34:56+02:00", "12:34:56"},
      {"2024-05-01T12:3", "12:3"},
      {"12:00", "12:00"},
      {"2024-05-01 12:34:56Z", "2024-05-01 12:34:56Z"},  // no "T": unchanged
      {"", ""},
  };
  for (const tc& c : cases) EXPECT_EQ(FormatTimestamp(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace orvik::monitor
