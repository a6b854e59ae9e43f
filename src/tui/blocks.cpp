/*
 * Lays out blocks of text by first splitting each into lines with their display widths, then
 * padding with spaces: side by side, stacked, or centred in a box. Each joiner splits every block
 * and sums their bytes before writing, so the output is reserved once. Alignment rests on the
 * widths, so a SizedBlock's lineWidth has to match what its lines really occupy.
 */
#include "tui/blocks.h"

#include <algorithm>

#include "tui/width.h"

namespace orvik::tui {

namespace {

// A view into the caller's text, valid only while that text lives; width counts terminal columns,
// not bytes.
struct Line {
  std::string_view text;
  int width;
};

struct Block {
  std::vector<Line> lines;
  int width = 0;
};

// The lines of text and their widths: lineWidth for every line that is not
// empty when it is known (not negative), else as measured.
Block splitBlock(std::string_view text, int lineWidth = -1) {
  Block b;
  std::size_t start = 0;
  // A text with no '\n' gives one line, a trailing '\n' gives a last empty line of width 0, and an
  // empty text gives one empty line.
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    const std::string_view line =
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    const int w = line.empty() ? 0 : lineWidth >= 0 ? lineWidth : Width(line);
    b.lines.push_back({line, w});
    b.width = std::max(b.width, w);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return b;
}

void appendPadded(std::string& out, const Line& line, int width) {
  out.append(line.text);
  if (line.width < width) out.append(static_cast<std::size_t>(width - line.width), ' ');
}

// The blocks side by side, each padded to its width and to the tallest.
std::string joinSplit(const std::vector<Block>& split, std::size_t bytes) {
  std::size_t height = 0;
  for (const Block& b : split) height = std::max(height, b.lines.size());
  std::string out;
  // The 16 bytes per row are a guess at the padding; the string grows past it if needed.
  out.reserve(bytes + height * 16);
  // Rows below a shorter block's last line use this empty line, so they become b.width spaces.
  const Line blank{"", 0};
  for (std::size_t row = 0; row < height; ++row) {
    if (row > 0) out.push_back('\n');
    for (const Block& b : split) {
      appendPadded(out, row < b.lines.size() ? b.lines[row] : blank, b.width);
    }
  }
  return out;
}

}  // namespace

std::string JoinHorizontal(const std::vector<std::string>& blocks) {
  if (blocks.empty()) return "";
  std::vector<Block> split;
  split.reserve(blocks.size());
  std::size_t bytes = 0;
  for (const std::string& b : blocks) {
    split.push_back(splitBlock(b));
    bytes += b.size();
  }
  return joinSplit(split, bytes);
}

std::string JoinHorizontal(const std::vector<SizedBlock>& blocks) {
  if (blocks.empty()) return "";
  std::vector<Block> split;
  split.reserve(blocks.size());
  std::size_t bytes = 0;
  for (const SizedBlock& b : blocks) {
    split.push_back(splitBlock(b.text, b.lineWidth));
    bytes += b.text.size();
  }
  return joinSplit(split, bytes);
}

std::string JoinLines(const std::vector<std::string>& blocks) {
  // One byte per block covers the "\n" separators, which number one fewer than the blocks.
  std::size_t bytes = blocks.size();
  for (const std::string& b : blocks) bytes += b.size();
  std::string out;
  out.reserve(bytes);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) out.push_back('\n');
    out += blocks[i];
  }
  return out;
}

std::string JoinVertical(const std::vector<std::string>& blocks) {
  if (blocks.empty()) return "";
  std::vector<Block> split;
  split.reserve(blocks.size());
  int width = 0;
  std::size_t bytes = 0;
  for (const std::string& b : blocks) {
    split.push_back(splitBlock(b));
    // The widest line of all blocks sets the padding of every line, so the result is a rectangle.
    width = std::max(width, split.back().width);
    bytes += b.size();
  }
  std::string out;
  out.reserve(bytes + 64);
  bool first = true;
  for (const Block& b : split) {
    for (const Line& line : b.lines) {
      if (!first) out.push_back('\n');
      first = false;
      appendPadded(out, line, width);
    }
  }
  return out;
}

std::string Place(int width, int height, std::string_view block) {
  const Block b = splitBlock(block);
  const int blockH = static_cast<int>(b.lines.size());
  const int boxW = std::max(width, b.width);
  // Example: width 10, height 4, a block 3 wide and 1 tall: left is (10-3)/2 = 3, right 4; top is
  // (4-1)/2 = 1, so one blank row above and two below.
  const int left = std::max(width - b.width, 0) / 2;
  const int top = std::max(height - blockH, 0) / 2;
  const int rows = std::max(height, blockH);

  std::string out;
  out.reserve(block.size() + static_cast<std::size_t>(rows) * (static_cast<std::size_t>(boxW) + 1));
  const std::string blankRow(static_cast<std::size_t>(boxW), ' ');
  for (int row = 0; row < rows; ++row) {
    if (row > 0) out.push_back('\n');
    const int i = row - top;
    if (i < 0 || i >= blockH) {
      out += blankRow;
      continue;
    }
    out.append(static_cast<std::size_t>(left), ' ');
    const Line& line = b.lines[static_cast<std::size_t>(i)];
    out.append(line.text);
    // A shorter line gets more right padding, so each line keeps its left edge within the block.
    const int right = boxW - left - line.width;
    if (right > 0) out.append(static_cast<std::size_t>(right), ' ');
  }
  return out;
}

}  // namespace orvik::tui
