#pragma once
// A small terminal for tests: a grid of cells that takes what the frame
// encoder writes (cursor moves, erasing, SGR, text in cells, wide characters
// in two columns) and shows what a terminal would show, so that a diff can be
// compared with a full repaint cell by cell. Autowrap is off, as the session
// sets it: text past the last column stays in the last column. Knows scroll
// regions with index and reverse index, which move the region's rows.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tui/text_scanner.h"

namespace orvik::tui::testing {

class VirtualScreen {
 public:
  VirtualScreen(int width, int height);

  void Apply(std::string_view bytes);

  // Row r as "text|attributes" per cell; "" for a cell that looks erased (a
  // blank cell, or a space whose attributes show nothing on it), "<" for the
  // right half of a wide character.
  std::vector<std::string> Row(int r) const;
  std::vector<std::vector<std::string>> Cells() const;

  // Cells written whose content and attributes they already held.
  int Rewrites() const { return rewrites_; }
  // Escape sequences this screen does not know (a test fault).
  const std::vector<std::string>& Unknown() const { return unknown_; }

 private:
  struct Attrs {
    bool bold = false, faint = false, italic = false, underline = false, blink = false,
         reverse = false, strike = false;
    std::string fg, bg;
    std::string Text() const;
    bool operator==(const Attrs&) const = default;
  };
  struct Cell {
    std::string text;  // "" blank, "<" the right half of a wide character
    Attrs attrs;
    bool operator==(const Cell&) const = default;
  };

  void escape(std::string_view seq);
  void sgr(std::string_view params);
  void put(std::string_view cluster, int width);
  void blank(int row, int col);
  // Moves rows top..bottom up (by > 0) or down by one; the row that comes in
  // is blank.
  void scroll(int by);
  Cell& at(int row, int col) { return cells_[static_cast<std::size_t>(row * width_ + col)]; }
  const Cell& at(int row, int col) const {
    return cells_[static_cast<std::size_t>(row * width_ + col)];
  }

  int width_, height_;
  std::vector<Cell> cells_;
  Attrs pen_;
  int row_ = 0, col_ = 0;
  int top_ = 0, bottom_;  // the scroll region
  int rewrites_ = 0;
  std::vector<std::string> unknown_;
};

inline VirtualScreen::VirtualScreen(int width, int height)
    : width_(width),
      height_(height),
      cells_(static_cast<std::size_t>(width * height)),
      bottom_(height - 1) {}

inline void VirtualScreen::Apply(std::string_view bytes) {
  TextScanner scanner(bytes);
  for (TextToken t = scanner.Next(); t.kind != TextToken::Kind::End; t = scanner.Next()) {
    const std::string_view tok = bytes.substr(t.begin, t.end - t.begin);
    if (t.kind == TextToken::Kind::Escape) {
      escape(tok);
    } else if (t.kind == TextToken::Kind::Cluster && t.width > 0) {
      put(tok, t.width);
    } else {
      unknown_.emplace_back(tok);
    }
  }
}

inline std::vector<std::string> VirtualScreen::Row(int r) const {
  std::vector<std::string> out;
  for (int c = 0; c < width_; ++c) {
    const Cell& cell = at(r, c);
    const std::string attrs = cell.attrs.Text();
    const Attrs& a = cell.attrs;
    const bool erased = cell.text.empty() && attrs.empty();
    const bool invisibleSpace =
        cell.text == " " && a.bg.empty() && !a.reverse && !a.underline && !a.strike;
    out.push_back(erased || invisibleSpace ? "" : cell.text + "|" + attrs);
  }
  return out;
}

inline std::vector<std::vector<std::string>> VirtualScreen::Cells() const {
  std::vector<std::vector<std::string>> out;
  for (int r = 0; r < height_; ++r) out.push_back(Row(r));
  return out;
}

inline std::string VirtualScreen::Attrs::Text() const {
  std::string s;
  if (bold) s += "b";
  if (faint) s += "f";
  if (italic) s += "i";
  if (underline) s += "u";
  if (blink) s += "k";
  if (reverse) s += "r";
  if (strike) s += "s";
  if (!fg.empty()) s += " fg" + fg;
  if (!bg.empty()) s += " bg" + bg;
  return s;
}

inline void VirtualScreen::escape(std::string_view seq) {
  if (seq ==
      "\x1b"
      "D") {  // index
    if (row_ == bottom_)
      scroll(1);
    else
      row_ = std::min(row_ + 1, height_ - 1);
    return;
  }
  if (seq ==
      "\x1b"
      "M") {  // reverse index
    if (row_ == top_)
      scroll(-1);
    else
      row_ = std::max(row_ - 1, 0);
    return;
  }
  if (seq.size() < 3 || seq[1] != '[') {
    unknown_.emplace_back(seq);
    return;
  }
  const char final = seq.back();
  std::string_view params = seq.substr(2, seq.size() - 3);
  if (!params.empty() && params[0] == '?') return;  // modes: not the screen's content
  auto num = [](std::string_view p, int dflt) {
    return p.empty() ? dflt : std::stoi(std::string(p));
  };
  switch (final) {
    case 'm':
      sgr(params);
      return;
    case 'H': {
      const auto semi = params.find(';');
      const std::string_view r = params.substr(0, semi);
      const std::string_view c =
          semi == std::string_view::npos ? std::string_view{} : params.substr(semi + 1);
      row_ = std::min(num(r, 1), height_) - 1;
      col_ = std::min(num(c, 1), width_) - 1;
      return;
    }
    case 'r': {
      const auto semi = params.find(';');
      const std::string_view t = params.substr(0, semi);
      const std::string_view b =
          semi == std::string_view::npos ? std::string_view{} : params.substr(semi + 1);
      const int top = num(t, 1) - 1, bottom = std::min(num(b, height_), height_) - 1;
      if (top < bottom) {
        top_ = top;
        bottom_ = bottom;
      }
      row_ = col_ = 0;
      return;
    }
    case 'C':
      col_ = std::min(col_ + std::max(num(params, 1), 1), width_ - 1);
      return;
    case 'K': {
      const int mode = num(params, 0);
      const int from = mode == 0 ? col_ : 0;
      const int to = mode == 1 ? col_ + 1 : width_;
      for (int c = from; c < to; ++c) blank(row_, c);
      return;
    }
    case 'J':
      if (num(params, 0) == 2) {
        for (int r = 0; r < height_; ++r) {
          for (int c = 0; c < width_; ++c) at(r, c) = Cell{};
        }
        return;
      }
      break;
    default:
      break;
  }
  unknown_.emplace_back(seq);
}

inline void VirtualScreen::sgr(std::string_view params) {
  std::vector<int> p;
  std::size_t pos = 0;
  while (true) {
    const std::size_t end = params.find_first_of(";:", pos);
    const std::string_view part = params.substr(pos, end - pos);
    p.push_back(part.empty() ? 0 : std::stoi(std::string(part)));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int n = p[i];
    auto colour = [&](std::string& into) {
      if (i + 1 < p.size() && p[i + 1] == 5 && i + 2 < p.size()) {
        into = "5;" + std::to_string(p[i + 2]);
        i += 2;
      } else if (i + 1 < p.size() && p[i + 1] == 2 && i + 4 < p.size()) {
        into = "2;" + std::to_string(p[i + 2]) + ";" + std::to_string(p[i + 3]) + ";" +
               std::to_string(p[i + 4]);
        i += 4;
      }
    };
    if (n == 0)
      pen_ = Attrs{};
    else if (n == 1)
      pen_.bold = true;
    else if (n == 2)
      pen_.faint = true;
    else if (n == 3)
      pen_.italic = true;
    else if (n == 4)
      pen_.underline = true;
    else if (n == 5)
      pen_.blink = true;
    else if (n == 7)
      pen_.reverse = true;
    else if (n == 9)
      pen_.strike = true;
    else if (n == 22)
      pen_.bold = pen_.faint = false;
    else if (n == 23)
      pen_.italic = false;
    else if (n == 24)
      pen_.underline = false;
    else if (n == 25)
      pen_.blink = false;
    else if (n == 27)
      pen_.reverse = false;
    else if (n == 29)
      pen_.strike = false;
    else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97))
      pen_.fg = std::to_string(n);
    else if (n == 38)
      colour(pen_.fg);
    else if (n == 39)
      pen_.fg.clear();
    else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107))
      pen_.bg = std::to_string(n);
    else if (n == 48)
      colour(pen_.bg);
    else if (n == 49)
      pen_.bg.clear();
    else
      unknown_.push_back("SGR " + std::to_string(n));
  }
}

// Erases the cell, and the other half of a wide character it is part of.
inline void VirtualScreen::blank(int row, int col) {
  Cell& c = at(row, col);
  if (c.text == "<" && col > 0) at(row, col - 1) = Cell{};
  if (c.text != "<" && col + 1 < width_ && at(row, col + 1).text == "<") at(row, col + 1) = Cell{};
  c = Cell{};
}

inline void VirtualScreen::scroll(int by) {
  auto row = [&](int r) { return cells_.begin() + static_cast<std::ptrdiff_t>(r * width_); };
  if (by > 0) {
    std::move(row(top_ + 1), row(bottom_ + 1), row(top_));
    std::fill(row(bottom_), row(bottom_ + 1), Cell{});
  } else {
    std::move_backward(row(top_), row(bottom_), row(bottom_ + 1));
    std::fill(row(top_), row(top_ + 1), Cell{});
  }
}

inline void VirtualScreen::put(std::string_view cluster, int width) {
  if (col_ + width > width_) {
    // No room: a wide character at the last column is not shown.
    if (width > 1) return;
    col_ = width_ - 1;
  }
  const Cell before = at(row_, col_);
  const bool sameRight = width < 2 || at(row_, col_ + 1) == Cell{"<", pen_};
  for (int k = 0; k < width; ++k) blank(row_, col_ + k);
  at(row_, col_) = Cell{std::string(cluster), pen_};
  for (int k = 1; k < width; ++k) at(row_, col_ + k) = Cell{"<", pen_};
  if (before == at(row_, col_) && sameRight) ++rewrites_;
  col_ = std::min(col_ + width, width_ - 1);
}

}  // namespace orvik::tui::testing
