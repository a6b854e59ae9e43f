#pragma once
// Composing blocks of styled text (lines separated by "\n").

#include <string>
#include <string_view>
#include <vector>

namespace orvik::tui {

// Side by side, top-aligned. Each block is padded with spaces to its own
// widest line and with blank lines down to the tallest block's height.
std::string JoinHorizontal(const std::vector<std::string>& blocks);

// A block and, when its maker knows it, the width of its lines: every line
// that is not empty is exactly lineWidth columns. A negative lineWidth has
// each line measured.
struct SizedBlock {
  std::string text;
  int lineWidth = -1;
};

// JoinHorizontal with the known widths taken as they are.
std::string JoinHorizontal(const std::vector<SizedBlock>& blocks);

// One under another, left-aligned. Every line is padded on the right to the
// widest line of all blocks.
std::string JoinVertical(const std::vector<std::string>& blocks);

// The blocks as they are, one under another: joined by "\n", no padding.
std::string JoinLines(const std::vector<std::string>& blocks);

// The block centred in a width x height box of spaces (an odd leftover
// column or row goes to the right or bottom). Lines keep their alignment
// inside the block. A block wider or taller than the box is not cut; it is
// simply not padded in that direction.
std::string Place(int width, int height, std::string_view block);

}  // namespace orvik::tui
