#pragma once
// A captured terminal screen: rows of cells addressed the way the terminal
// addresses them (column and row from 0 at the top left), with searches for
// text and for the rounded panel boxes the monitor draws.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvik::e2e {

struct Cell {
  int col = 0;
  int row = 0;
};

// A panel frame: ╭ at (x, y), ╮ at (x + w - 1, y), ╰ at (x, y + h - 1).
struct Box {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

class Screen {
 public:
  // The text of `tmux capture-pane -p`: one line per row. Every character
  // the monitor draws is one cell wide, so a code point is a cell.
  explicit Screen(std::string text);

  const std::string& text() const { return text_; }
  int rows() const { return static_cast<int>(rows_.size()); }
  bool Contains(std::string_view needle) const;

  // The row's text (UTF-8); empty beyond the last row.
  std::string Row(int row) const;
  // Up to `width` cells of a row from column `col` on.
  std::string Slice(int row, int col, int width) const;
  // First occurrence, top to bottom, left to right.
  std::optional<Cell> Find(std::string_view needle) const;
  // Every row index whose text contains the needle.
  std::vector<int> RowsContaining(std::string_view needle) const;

  // The box whose top edge starts with "╭─ " followed by `title`.
  std::optional<Box> FindBox(std::string_view title) const;
  // The inner rows of a box (between its side borders), top to bottom.
  std::vector<std::string> BoxLines(const Box& box) const;

 private:
  std::string text_;
  std::vector<std::u32string> rows_;
};

std::u32string DecodeUTF8(std::string_view text);
std::string EncodeUTF8(std::u32string_view text);

// The first number in the text (an optional sign, digits, a fraction and an
// exponent, and the monitor's k/M/B suffix), or nullopt.
std::optional<double> FirstNumber(std::string_view text);

// The number that follows `label` in the text, skipping spaces and ": ".
std::optional<double> NumberAfter(std::string_view text, std::string_view label);

}  // namespace orvik::e2e
