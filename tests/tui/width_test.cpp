#include "tui/width.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "tui/text_scanner.h"

namespace orvik::tui {
namespace {

struct WidthCase {
  const char* name;
  std::string text;
  int width;
};

class WidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(WidthTest, ExceedsAgreesWithWidth) {
  const int width = Width(GetParam().text);
  for (int limit = -1; limit <= width + 2; ++limit) {
    EXPECT_EQ(WidthExceeds(GetParam().text, limit), width > limit) << "limit " << limit;
  }
}

TEST_P(WidthTest, MeasuresColumns) {
  EXPECT_EQ(Width(GetParam().text), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WidthTest,
    ::testing::Values(
        WidthCase{"empty", "", 0}, WidthCase{"ascii", "hello world", 11},
        WidthCase{"cjk", "中文", 4}, WidthCase{"mixed_cjk", "a中b", 4},
        WidthCase{"hangul_syllable", "한", 2},
        WidthCase{"hangul_jamo_cluster", "\u1112\u1161\u11AB", 2}, WidthCase{"emoji", "😀", 2},
        WidthCase{"emoji_skin_tone", "👍🏽", 2}, WidthCase{"zwj_family", "👨\u200D👩\u200D👧", 2},
        WidthCase{"zwj_family_then_text", "👨\u200D👩\u200D👧ab", 4}, WidthCase{"flag", "🇩🇪", 2},
        WidthCase{"two_flags", "🇩🇪🇫🇷", 4}, WidthCase{"heart_text_presentation", "❤", 1},
        WidthCase{"heart_emoji_presentation", "❤\uFE0F", 2},
        WidthCase{"combining_acute", "e\u0301", 1},
        WidthCase{"several_combining", "a\u0301\u0302\u0303b", 2}, WidthCase{"braille", "⠁⡇", 2},
        WidthCase{"box_drawing", "╭─╮", 3},
        WidthCase{"sgr_ignored", "\x1b[1;38;2;1;2;3mhi\x1b[0m", 2},
        WidthCase{"sgr_between_wide", "中\x1b[31m文\x1b[0m", 4},
        WidthCase{"osc_hyperlink", "\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\", 4},
        WidthCase{"osc_bel", "\x1b]0;title\x07ok", 2},
        WidthCase{"charset_designation", "\x1b(Bab", 2},
        WidthCase{"broken_csi_at_end", "ab\x1b[12", 2},
        WidthCase{"broken_csi_keeps_newline", "\x1b[1\nabc", 3},
        WidthCase{"lone_escape", "a\x1b", 1}, WidthCase{"widest_line", "ab\ncdef\n", 4},
        WidthCase{"tab_counts_four", "a\tb", 6}, WidthCase{"controls_count_nothing", "a\rb\x07", 2},
        // Every bad byte is one column.
        WidthCase{"invalid_byte", "\xff", 1}, WidthCase{"truncated_sequence", "a\xc3", 2},
        WidthCase{"surrogate", "\xed\xa0\x80", 3}, WidthCase{"overlong", "\xc0\xaf", 2},
        WidthCase{"above_max", "\xf4\x90\x80\x80", 4},
        WidthCase{"continuation_alone", "\x80\x80x", 3},
        WidthCase{"combining_after_invalid", "\xff\u0301", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Box drawing and braille take a fast path through the scanner; it must
// measure and join them as the general one does, at the edges of their
// ranges and next to ASCII, escapes, marks and each other.
TEST(WidthTest, FrameCharactersMeasureAsTheirCodePoint) {
  for (char32_t cp = 0x24F0; cp <= 0x2910; ++cp) {
    std::string glyph;
    AppendRune(glyph, cp);
    const int w = CodePointWidth(cp);
    const std::string name = ::testing::PrintToString(glyph);
    EXPECT_EQ(Width(glyph), w) << name;
    EXPECT_EQ(Width(glyph + "a"), w + 1) << name;
    EXPECT_EQ(Width(glyph + glyph + glyph), 3 * w) << name;
    EXPECT_EQ(Width(glyph + "\x1b[0m" + glyph), 2 * w) << name;
    EXPECT_EQ(Width(glyph + "\u0301" + glyph), 2 * w) << name;  // the mark joins the first
    EXPECT_EQ(Width(glyph + "\uFE0F" + glyph), 2 + w) << name;  // asks for emoji width
    EXPECT_EQ(Width(glyph + "\xff"), w + 1) << name;
    EXPECT_EQ(Width(glyph.substr(0, 2) + "a"), 3) << name;  // cut short: two bad bytes
    EXPECT_EQ(Cut(glyph + "\u0301" + "x", w), w == 0 ? "" : glyph + "\u0301") << name;
  }
}

// Runs of ASCII and frame characters are measured in bulk; mixed with
// everything that may join or follow them, the bulk measure and the cut
// agree with adding up the scanner's clusters one by one.
TEST(WidthTest, BulkRunsAgreeWithClusterByCluster) {
  std::mt19937 rng(5);
  const std::string pieces[] = {"a",  "~",        "─",      "╯",      "⠁",       "⣿",
                                "▟",  "\u0301",   "\uFE0F", "\u200D", "\x1b[1m", "\x1b",
                                "中", "\xe2\x94", "\r",     "\xff",   "👍"};
  for (int round = 0; round < 3000; ++round) {
    std::string line;
    const int n = static_cast<int>(rng() % 16);
    for (int i = 0; i < n; ++i) line += pieces[rng() % std::size(pieces)];
    const std::string name = ::testing::PrintToString(line);
    TextScanner scanner(line);
    int sum = 0;
    std::vector<std::size_t> ends;  // where each cluster ends, and the columns up to there
    std::vector<int> widths;
    for (TextToken t = scanner.Next(); t.kind != TextToken::Kind::End; t = scanner.Next()) {
      sum += t.width;
      if (t.kind != TextToken::Kind::Cluster) continue;
      ends.push_back(t.end);
      widths.push_back(sum);
    }
    EXPECT_EQ(Width(line), sum) << name;
    const int w = static_cast<int>(rng() % 12);
    std::string out;
    const int got = AppendCutLine(out, line, w);
    // The cut keeps exactly the clusters that fit.
    std::size_t keep = 0;
    int kept = 0;
    for (std::size_t i = 0; i < ends.size() && widths[i] <= w; ++i) {
      keep = ends[i];
      kept = widths[i];
    }
    EXPECT_EQ(got, kept) << name << " width " << w;
    EXPECT_EQ(out.substr(0, keep), line.substr(0, keep)) << name << " width " << w;
  }
}

struct CutCase {
  const char* name;
  std::string text;
  int width;
  std::string want;
};

class CutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutTest, CutsToWidth) {
  const CutCase& c = GetParam();
  EXPECT_EQ(Cut(c.text, c.width), c.want);
}

// What AppendCutLine reports is what measuring its output gives, so callers
// can pad without measuring again.
TEST_P(CutTest, AppendCutLineReportsTheWidthItAppended) {
  const CutCase& c = GetParam();
  const std::string text = ExpandTabs(c.text);
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    const std::string_view line =
        std::string_view(text).substr(start, nl == std::string::npos ? nl : nl - start);
    std::string out = "prefix\n";
    const int got = AppendCutLine(out, line, c.width);
    EXPECT_EQ(got, Width(out.substr(7))) << ::testing::PrintToString(std::string(line));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutTest,
    ::testing::Values(
        CutCase{"shorter", "hello", 10, "hello"}, CutCase{"exact", "hello", 5, "hello"},
        CutCase{"ascii", "hello", 3, "hel"}, CutCase{"zero", "hello", 0, ""},
        CutCase{"negative", "hello", -3, ""}, CutCase{"wide_not_split", "中文字", 3, "中"},
        CutCase{"wide_after_narrow", "a中", 2, "a"},
        CutCase{"combining_kept_with_base", "e\u0301x", 1, "e\u0301"},
        CutCase{"zwj_kept_whole", "👨\u200D👩\u200D👧x", 2, "👨\u200D👩\u200D👧"},
        CutCase{"zwj_dropped_whole", "👨\u200D👩\u200D👧x", 1, ""},
        CutCase{"styled_gets_reset", "\x1b[1mhello\x1b[0m", 2, "\x1b[1mhe\x1b[0m"},
        CutCase{"styled_fits_unchanged", "\x1b[1mhi\x1b[0m", 2, "\x1b[1mhi\x1b[0m"},
        CutCase{"style_starting_after_cut_dropped", "ab\x1b[31mcd\x1b[0m", 2, "ab"},
        CutCase{"reset_before_cut_no_extra", "\x1b[1mab\x1b[0mcd", 2, "\x1b[1mab\x1b[0m"},
        CutCase{"nested_styles", "\x1b[1ma\x1b[31mbc\x1b[0m", 2, "\x1b[1ma\x1b[31mb\x1b[0m"},
        CutCase{"tab_expanded", "a\tb", 3, "a  "}, CutCase{"each_line", "abc\ndefg", 2, "ab\nde"},
        CutCase{"invalid_bytes_count_one", "\xff\xfe\xfd", 2, "\xff\xfe"}),
    [](const auto& info) { return std::string(info.param.name); });

// Random bytes with a sprinkling of escapes and multi-byte characters: never
// crash, never exceed the width, and never grow past the input plus a reset.
TEST(CutTest, ArbitraryBytesStayWithinWidth) {
  std::mt19937 rng(7);
  const std::string pieces[] = {"a",    "中",       "\x1b[1m", "\x1b[0m", "\x1b[",
                                "\xff", "\xe4\xb8", "\u0301",  "👍",       "\u200D",
                                "\n",   "\t",       "\x1b]8;", "\x1b"};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int n = static_cast<int>(rng() % 20);
    for (int i = 0; i < n; ++i) {
      if (rng() % 3 == 0) {
        text.push_back(static_cast<char>(rng() % 256));
      } else {
        text += pieces[rng() % std::size(pieces)];
      }
    }
    const int w = static_cast<int>(rng() % 8);
    const std::string cut = Cut(text, w);
    EXPECT_LE(Width(cut), w) << ::testing::PrintToString(text);
  }
}

// The same sort of text, one line at a time: the width AppendCutLine reports
// is the width of what it appended.
TEST(CutTest, ArbitraryBytesReportTheirCutWidth) {
  std::mt19937 rng(11);
  const std::string pieces[] = {"a",      "中", "\x1b[1m", "\x1b[0m", "\x1b[", "\xff", "\xe4\xb8",
                                "\u0301", "👍",  "\u200D",  "\x1b]8;", "\x1b",  "\r",   "🇩🇪"};
  for (int round = 0; round < 2000; ++round) {
    std::string line;
    const int n = static_cast<int>(rng() % 20);
    for (int i = 0; i < n; ++i) {
      if (rng() % 3 == 0) {
        const char b = static_cast<char>(rng() % 256);
        if (b != '\n' && b != '\t') line.push_back(b);
      } else {
        line += pieces[rng() % std::size(pieces)];
      }
    }
    const int w = static_cast<int>(rng() % 10) - 1;
    std::string out;
    const int got = AppendCutLine(out, line, w);
    EXPECT_EQ(got, Width(out)) << ::testing::PrintToString(line) << " width " << w;
  }
}

}  // namespace
}  // namespace orvik::tui
