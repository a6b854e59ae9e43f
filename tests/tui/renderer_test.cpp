/*
 * Checks how FrameEncoder turns a series of View values into terminal bytes for a window with a
 * given number of rows. The state from one Encode call carries into the next on the same encoder,
 * so each test depends on the order of its calls. The first frame, and the first after Invalidate,
 * sends the View's modes and then paints on a cleared screen. Later frames are compared with the
 * rows remembered from earlier ones, and only the rows that differ are written, inside a
 * synchronized-update bracket. Colours are reduced to the encoder's profile before rows are
 * compared.
 */
#include "tui/frame_encoder.h"

#include <gtest/gtest.h>

#include <string>

namespace orvik::tui {
namespace {

// Private mode 2026 set and reset bracket every painted frame in the expected output. Mode
// switches with no row changes, as in ModeChanges, appear outside them.
const std::string kBegin = "\x1b[?2026h";
const std::string kEnd = "\x1b[?2026l";

// Every test frame asks for the alternate screen and cell-motion mouse, so a first Encode emits
// 1049h, 1002h and 1006h ahead of the bracket.
View frame(std::string content) {
  View v;
  v.content = std::move(content);
  v.altScreen = true;
  v.mouse = MouseMode::CellMotion;
  return v;
}

std::string encode(FrameEncoder& enc, const View& v) {
  std::string out;
  enc.Encode(v, out);
  return out;
}

TEST(FrameEncoderTest, FirstFrameSetsModesAndPaintsEverything) {
  FrameEncoder enc(ColorProfile::TrueColor, 24);
  // "one\n\nthree" has an empty second row on a screen just cleared, so only rows 1 and 3 get a
  // cursor move, an erase and their text.
  EXPECT_EQ(encode(enc, frame("one\n\nthree")), "\x1b[?1049h\x1b[?1002h\x1b[?1006h" + kBegin +
                                                    "\x1b[0m\x1b[H\x1b[2J" + "\x1b[1;1H\x1b[2Kone" +
                                                    "\x1b[3;1H\x1b[2Kthree" + kEnd);
}

TEST(FrameEncoderTest, UnchangedFrameWritesNothing) {
  FrameEncoder enc(ColorProfile::TrueColor, 24);
  encode(enc, frame("a\nb\nc"));
  // Not even the synchronized bracket is written when no row differs.
  EXPECT_EQ(encode(enc, frame("a\nb\nc")), "");
}

TEST(FrameEncoderTest, OnlyChangedLinesAreWritten) {
  FrameEncoder enc(ColorProfile::TrueColor, 24);
  encode(enc, frame("a\nb\nc\nd"));
  // Unstyled text leaves no styling to reset.
  EXPECT_EQ(encode(enc, frame("a\nB\nc\nD")),
            kBegin + "\x1b[2;1H\x1b[2KB" + "\x1b[4;1H\x1b[2KD" + kEnd);
}

TEST(FrameEncoderTest, RowsNoLongerUsedAreCleared) {
  FrameEncoder enc(ColorProfile::TrueColor, 24);
  encode(enc, frame("a\nb\n\nd"));
  // Rows 2 and 4 held text and are erased, and row 3 was already empty and is skipped. Then "a\n"
  // ends in an empty row 2, which matches the erased row.
  EXPECT_EQ(encode(enc, frame("a")), kBegin + "\x1b[2;1H\x1b[2K" + "\x1b[4;1H\x1b[2K" + kEnd);
  // A row cleared once is known to be empty.
  EXPECT_EQ(encode(enc, frame("a\n")), "");
}

TEST(FrameEncoderTest, RowsBelowTheWindowAreNotDrawn) {
  // With a window of two rows, the third line "c" is dropped rather than written.
  FrameEncoder enc(ColorProfile::TrueColor, 2);
  std::string out = encode(enc, frame("a\nb\nc"));
  EXPECT_NE(out.find("\x1b[2;1H\x1b[2Kb"), std::string::npos);
  EXPECT_EQ(out.find('c'), std::string::npos);
}

TEST(FrameEncoderTest, ResizeAndInvalidateRepaintInFull) {
  FrameEncoder enc(ColorProfile::TrueColor, 24);
  encode(enc, frame("a\nb"));
  // Resize repaints in full but sends no modes. Invalidate, below, also resends the modes.
  enc.Resize(30);
  EXPECT_EQ(encode(enc, frame("a\nb")),
            kBegin + "\x1b[0m\x1b[H\x1b[2J" + "\x1b[1;1H\x1b[2Ka" + "\x1b[2;1H\x1b[2Kb" + kEnd);
  enc.Invalidate();
  std::string out = encode(enc, frame("a\nb"));
  // rfind starting at position 0 can only match at the start, so this checks that the output
  // begins with the modes and the clear.
  EXPECT_EQ(out.rfind("\x1b[?1049h\x1b[?1002h\x1b[?1006h" + kBegin + "\x1b[0m\x1b[H\x1b[2J", 0),
            0u);
  EXPECT_NE(out.find("\x1b[2;1H\x1b[2Kb"), std::string::npos);
}

TEST(FrameEncoderTest, ModeChanges) {
  FrameEncoder enc(ColorProfile::TrueColor, 24);
  View v = frame("x");
  encode(enc, v);
  v.mouse = MouseMode::AllMotion;
  // From CellMotion to AllMotion, 1002 and 1006 are switched off and then 1003 and 1006 are
  // switched on. The content is unchanged, so nothing is painted.
  EXPECT_EQ(encode(enc, v), "\x1b[?1002l\x1b[?1006l\x1b[?1003h\x1b[?1006h");
  v.mouse = MouseMode::None;
  EXPECT_EQ(encode(enc, v), "\x1b[?1003l\x1b[?1006l");
  // Leaving the alternate screen shows the main screen: it is repainted.
  v.altScreen = false;
  EXPECT_EQ(encode(enc, v),
            "\x1b[?1049l" + kBegin + "\x1b[0m\x1b[H\x1b[2J\x1b[1;1H\x1b[2Kx" + kEnd);
}

TEST(FrameEncoderTest, ColoursAreReducedAndComparedReduced) {
  // Under Ansi256, 24-bit red 255,0,0 is written as palette entry 196, and the row is remembered
  // in that reduced form.
  FrameEncoder enc(ColorProfile::Ansi256, 24);
  std::string out = encode(enc, frame("\x1b[38;2;255;0;0mred\x1b[0m"));
  EXPECT_NE(out.find("\x1b[1;1H\x1b[2K\x1b[38;5;196mred\x1b[0m"), std::string::npos);
  EXPECT_EQ(out.find("38;2;"), std::string::npos);
  // A slightly different 24-bit red maps to the same entry: nothing to do.
  EXPECT_EQ(encode(enc, frame("\x1b[38;2;250;0;0mred\x1b[0m")), "");
}

TEST(FrameEncoderTest, CarriageReturnsBeforeNewlinesAreIgnored) {
  FrameEncoder enc(ColorProfile::TrueColor, 24);
  encode(enc, frame("a\nb"));
  // The carriage returns before a newline and at the end are dropped, so this content equals
  // "a\nb".
  EXPECT_EQ(encode(enc, frame("a\r\nb\r")), "");
}

}  // namespace
}  // namespace orvik::tui
