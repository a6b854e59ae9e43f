/*
 * Tests the block layout helpers on multi-line strings. JoinHorizontal sets blocks side by side:
 * it pads each block's lines to its widest line and fills a shorter block with blank lines.
 * JoinVertical stacks the blocks and pads every line to the widest. Place centres a block in a
 * box. Widths ignore escape sequences and count wide characters as two columns.
 */
#include "tui/blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvik::tui {
namespace {

const std::string kBoldA = "\x1b[1ma\x1b[0m";

struct JoinCase {
  const char* name;
  std::vector<std::string> blocks;
  std::string horizontal;
  std::string vertical;
};

class BlockJoinTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(BlockJoinTest, Horizontal) {
  EXPECT_EQ(JoinHorizontal(GetParam().blocks), GetParam().horizontal);
}
TEST_P(BlockJoinTest, Vertical) {
  EXPECT_EQ(JoinVertical(GetParam().blocks), GetParam().vertical);
}

// An empty block adds no columns when joined side by side but still adds one blank line when
// stacked.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockJoinTest,
    ::testing::Values(
        JoinCase{"none", {}, "", ""}, JoinCase{"single", {"ab\nc"}, "ab\nc ", "ab\nc "},
        JoinCase{"ragged", {"a\nbb", "ccc"}, "a ccc\nbb   ", "a  \nbb \nccc"},
        JoinCase{"empty_block_takes_no_room", {"x", "", "y"}, "xy", "x\n \ny"},
        JoinCase{"shorter_first", {"a", "b\nc\nd"}, "ab\n c\n d", "a\nb\nc\nd"},
        // Widths are measured without the sequences and with wide characters.
        JoinCase{
            "styled_and_wide", {kBoldA + "\n中", "|"}, kBoldA + " |\n中 ", kBoldA + " \n中\n| "}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlaceCase {
  const char* name;
  int width, height;
  std::string block;
  std::string want;
};

class BlockPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(BlockPlaceTest, Centres) {
  const PlaceCase& c = GetParam();
  EXPECT_EQ(Place(c.width, c.height, c.block), c.want);
}

// Worked case: width 5 with "ab" leaves 3 spare columns, 1 left and 2 right, and height 4 leaves 3
// spare rows, 1 above and 2 below. Lines are first padded to the block's own width. A block larger
// than its box, or any block in a zero box, comes back uncut.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockPlaceTest,
    ::testing::Values(PlaceCase{"odd_leftovers_go_right_and_down", 5, 4, "ab",
                                "     \n ab  \n     \n     "},
                      PlaceCase{"exact_fit", 2, 1, "ab", "ab"},
                      PlaceCase{"lines_keep_alignment", 5, 2, "a\nbbb", " a   \n bbb "},
                      PlaceCase{"wider_than_box_not_cut", 2, 1, "abcd", "abcd"},
                      PlaceCase{"taller_than_box_not_cut", 1, 1, "a\nb", "a\nb"},
                      PlaceCase{"styled_block", 3, 1, kBoldA, " " + kBoldA + " "},
                      PlaceCase{"wide_characters", 4, 1, "中", " 中 "},
                      PlaceCase{"empty_block", 2, 2, "", "  \n  "},
                      PlaceCase{"zero_box", 0, 0, "ab", "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvik::tui
