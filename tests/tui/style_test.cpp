/*
 * Tests Style, an immutable set of attributes whose setters return changed copies. Render opens
 * each non-empty line with one SGR sequence per attribute and closes it with a reset. Along the
 * way it expands tabs, reopens the style after any reset inside the text, and cuts lines to
 * MaxWidth display columns. Color::Hex parsing and IsDark's light-or-dark split are tested here
 * too. The width assertion uses Width from width.h to count display columns.
 */
#include "tui/style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/color.h"
#include "tui/width.h"

namespace orvik::tui {
namespace {

// 24-bit forms, which is how Render writes colours given through Hex or Rgb.
const std::string kRed = "\x1b[38;2;255;0;0m";
const std::string kBlueBg = "\x1b[48;2;0;0;255m";
const std::string kBold = "\x1b[1m";
const std::string kFaint = "\x1b[2m";
const std::string kReset = "\x1b[0m";

// `name` becomes the gtest parameter name through the lambda that ends the instantiation, so it
// must be unique and made only of letters, digits and underscores.
struct RenderCase {
  const char* name;
  Style style;
  std::string text;
  std::string want;
};

class StyleRenderTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(StyleRenderTest, Renders) {
  const RenderCase& c = GetParam();
  EXPECT_EQ(c.style.Render(c.text), c.want);
}

// The outer style in the nesting cases, so reopening shows up as a repeated kRed.
const Style kRedFg = Style().Foreground(Color::Hex("#ff0000"));
// An inner piece that ends in a full reset, which would otherwise cancel the outer colour.
const std::string kInnerBold = kBold + "X" + kReset;  // what Style().Bold().Render("X") gives

// Some traces from the cases: a tab always becomes four spaces, so MaxWidth(2) on "\tx" leaves "
// ". "中文" is two columns a character, and the second would reach column 4, past 3. Basic(15) is
// bright index 7, hence 97, and Basic(8) gives 100. With no attribute set, no sequence and no
// reset is written, as for Basic(16) or Hex("red"). A cut inside an inner sequence appends a
// reset, and nothing follows it to reopen.
INSTANTIATE_TEST_SUITE_P(
    Cases, StyleRenderTest,
    ::testing::Values(
        RenderCase{"empty_style_unchanged", Style(), "a\nb", "a\nb"},
        // Colour components of one, two and three digits, zeros inside them.
        RenderCase{"rgb_digits",
                   Style().Foreground(Color::Rgb(7, 42, 199)).Background(Color::Rgb(10, 100, 0)),
                   "x", "\x1b[38;2;7;42;199m\x1b[48;2;10;100;0mx" + kReset},
        RenderCase{"empty_style_keeps_sequences", Style(), kInnerBold, kInnerBold},
        RenderCase{"empty_style_expands_tabs", Style(), "a\tb", "a    b"},
        RenderCase{"bold", Style().Bold(), "hi", kBold + "hi" + kReset},
        RenderCase{"faint", Style().Faint(), "hi", kFaint + "hi" + kReset},
        RenderCase{"foreground", kRedFg, "hi", kRed + "hi" + kReset},
        RenderCase{"background", Style().Background(Color::Hex("#0000ff")), "hi",
                   kBlueBg + "hi" + kReset},
        RenderCase{"all_attributes",
                   Style()
                       .Bold()
                       .Faint()
                       .Foreground(Color::Hex("#ff0000"))
                       .Background(Color::Hex("#0000ff")),
                   "hi", kBold + kFaint + kRed + kBlueBg + "hi" + kReset},
        RenderCase{"bold_switched_off", Style().Bold().Bold(false), "hi", "hi"},
        // Basic colours by number: 30-37 and 40-47, the bright ones 90-97 and
        // 100-107; out of range is no colour.
        RenderCase{"basic_colours", Style().Foreground(Color::Basic(3)).Background(Color::Basic(4)),
                   "hi", "\x1b[33m\x1b[44mhi" + kReset},
        RenderCase{"bright_basic_colours",
                   Style().Foreground(Color::Basic(15)).Background(Color::Basic(8)), "hi",
                   "\x1b[97m\x1b[100mhi" + kReset},
        RenderCase{"basic_out_of_range", Style().Foreground(Color::Basic(16)), "hi", "hi"},
        RenderCase{"terminal_default", Style().Foreground(Color::TerminalDefault()), "hi",
                   "\x1b[39mhi" + kReset},
        RenderCase{"unset_colour_ignored", Style().Foreground(Color::Hex("red")), "hi", "hi"},
        RenderCase{"each_line_wrapped", Style().Bold(), "a\nb",
                   kBold + "a" + kReset + "\n" + kBold + "b" + kReset},
        RenderCase{"empty_lines_stay_empty", Style().Bold(), "a\n\nb",
                   kBold + "a" + kReset + "\n\n" + kBold + "b" + kReset},
        RenderCase{"tabs_inside_style", Style().Bold(), "\tx", kBold + "    x" + kReset},
        // The outer colour comes back after the inner piece's reset.
        RenderCase{"nested_reapplies_outer", kRedFg, "a" + kInnerBold + "b",
                   kRed + "a" + kInnerBold + kRed + "b" + kReset},
        RenderCase{"nested_at_end_no_empty_reopen", kRedFg, "a" + kInnerBold,
                   kRed + "a" + kInnerBold},
        RenderCase{"nested_back_to_back", kRedFg, kInnerBold + kInnerBold,
                   kRed + kInnerBold + kRed + kInnerBold},
        RenderCase{"bare_reset_form", kRedFg, "a\x1b[mb",
                   kRed + "a" + kReset + kRed + "b" + kReset},
        RenderCase{"reset_then_more", kRedFg, "a\x1b[0;1mX",
                   kRed + "a" + kReset + kRed + "\x1b[1mX" + kReset},
        RenderCase{"inner_non_reset_passes", kRedFg, "a\x1b[1mb", kRed + "a\x1b[1mb" + kReset},
        RenderCase{"max_width_plain", Style().MaxWidth(3), "hello\nab", "hel\nab"},
        RenderCase{"max_width_styled", Style().Bold().MaxWidth(3), "hello", kBold + "hel" + kReset},
        RenderCase{"max_width_zero", Style().MaxWidth(0), "hello", ""},
        RenderCase{"max_width_negative_means_none", Style().MaxWidth(3).MaxWidth(-1), "hello",
                   "hello"},
        RenderCase{"max_width_after_tab_expansion", Style().MaxWidth(2), "\tx", "  "},
        RenderCase{"max_width_wide_char", Style().MaxWidth(3), "中文", "中"},
        // Cut inside an inner styled piece: the cut closes it, and the outer
        // style does not reopen for nothing.
        RenderCase{"max_width_mid_sequence", Style().MaxWidth(3), "ab\x1b[31mcdef\x1b[0m",
                   "ab\x1b[31mc" + kReset},
        RenderCase{"max_width_mid_sequence_styled", Style().Bold().MaxWidth(3),
                   "ab\x1b[31mcdef\x1b[0m", kBold + "ab\x1b[31mc" + kReset}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StyleTest, SettersLeaveTheOriginalAlone) {
  const Style base = Style().Foreground(Color::Hex("#00ff00"));
  // Bold() returns a copy, so base keeps no bold and still renders green only. Equality compares
  // the attributes.
  const Style bold = base.Bold();
  EXPECT_FALSE(base.bold());
  EXPECT_TRUE(bold.bold());
  EXPECT_EQ(base.Render("x"), "\x1b[38;2;0;255;0mx" + kReset);
  EXPECT_EQ(bold.foreground(), Color::Hex("#00ff00"));
  EXPECT_EQ(base, Style().Foreground(Color::Hex("#00ff00")));
  EXPECT_NE(base, bold);
}

// Rendering adds columns only through tabs; everything else is sequences.
TEST(StyleTest, RenderingKeepsDisplayWidth) {
  const Style s = Style().Bold().Foreground(Color::Hex("#123456"));
  // None of these texts holds a tab, since tab expansion is the one way Render adds columns.
  for (const std::string& text :
       std::vector<std::string>{"abc", "中文\n😀x", "a" + kInnerBold + "bc", ""}) {
    EXPECT_EQ(Width(s.Render(text)), Width(text)) << text;
  }
}

// r, g and b are only compared when `set` is true.
struct HexCase {
  const char* text;
  bool set;
  int r, g, b;
};

class ColorHexTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(ColorHexTest, Parses) {
  const HexCase& c = GetParam();
  const Color got = Color::Hex(c.text);
  EXPECT_EQ(got.set, c.set);
  if (c.set) {
    EXPECT_EQ(got, Color::Rgb(c.r, c.g, c.b));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColorHexTest,
    ::testing::Values(HexCase{"#000000", true, 0, 0, 0}, HexCase{"#FFfFff", true, 255, 255, 255},
                      HexCase{"#12ab9F", true, 0x12, 0xab, 0x9f}, HexCase{"", false, 0, 0, 0},
                      HexCase{"123456", false, 0, 0, 0}, HexCase{"#12345", false, 0, 0, 0},
                      HexCase{"#1234567", false, 0, 0, 0}, HexCase{"#gg0000", false, 0, 0, 0},
                      HexCase{"#12 456", false, 0, 0, 0}));

// The cases mark a colour dark only when its lightness is below one half. Taking lightness as
// (max+min)/2, #7f7f7f gives 127/255 (dark) and #808080 gives 128/255 (light). Pure red gives
// exactly one half and counts as light. An unset Color{} counts as dark.
TEST(ColorTest, IsDarkByLightness) {
  struct {
    Color c;
    bool dark;
  } cases[] = {
      {Color::Hex("#000000"), true},
      {Color::Hex("#ffffff"), false},
      {Color{}, true},
      {Color::Hex("#7f7f7f"), true},
      {Color::Hex("#808080"), false},  // lightness just above one
                                       // half
      {Color::Hex("#ff0000"), false},  // saturated red sits exactly at one half
      {Color::Hex("#1e1e2e"), true},
      {Color::Hex("#f5f5dc"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsDark(c.c), c.dark) << int(c.c.r) << "," << int(c.c.g) << "," << int(c.c.b);
  }
}

}  // namespace
}  // namespace orvik::tui
