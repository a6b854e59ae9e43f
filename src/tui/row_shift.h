#pragma once
// Rows that moved together (a log that gained lines at its bottom, a table
// that gained a row at its top) cost less to move with the terminal's scroll
// region than to write again: the region's margins and a few index controls,
// and then only the rows that came in are written.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvik::tui {

struct RowShift {
  // The scroll region: rows from 0, both inclusive.
  std::size_t top = 0, bottom = 0;
  // Rows the region's content moves: up when positive, down when negative.
  // The rows it leaves at the other end come in empty.
  int by = 0;

  bool operator==(const RowShift&) const = default;
};

// The shift that brings the most rows of `before` to where `after` shows
// them, when it saves more bytes than it costs; nothing otherwise. Rows are
// lines as the view gave them; an empty row of `before` is one whose content
// is unknown, which nothing is moved onto or from.
std::optional<RowShift> FindRowShift(const std::vector<std::string>& before,
                                     const std::vector<std::string_view>& after);

// Appends the bytes that make the terminal move its rows by the shift and
// give its scroll region back to the whole screen. The cursor is left
// anywhere; no styling must be active.
void AppendRowShift(std::string& out, const RowShift& shift);

// Moves `rows` as the shift moves the screen's rows: the ones that come in
// are cleared (unknown). Anything kept per row with a clear() moves alike.
template <class Row>
void ApplyRowShift(std::vector<Row>& rows, const RowShift& shift) {
  const auto n = static_cast<std::ptrdiff_t>(std::abs(shift.by));
  auto first = rows.begin() + static_cast<std::ptrdiff_t>(shift.top);
  auto last = rows.begin() + static_cast<std::ptrdiff_t>(shift.bottom) + 1;
  if (shift.by > 0) {
    std::rotate(first, first + n, last);
    for (auto it = last - n; it != last; ++it) it->clear();
  } else {
    std::rotate(first, last - n, last);
    for (auto it = first; it != first + n; ++it) it->clear();
  }
}

}  // namespace orvik::tui
