/*
 * Tests the three steps of moving rows by scrolling instead of rewriting them. FindRowShift
 * compares remembered rows with new ones and picks a region and signed amount, or none.
 * ApplyRowShift changes the remembered rows the way the terminal would. AppendRowShift writes the
 * bytes that make the terminal do it. Within a RowShift, the first two fields are the first and
 * last row indexes (from 0) and the third is the amount, positive for up.
 */
#include "tui/row_shift.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvik::tui {
namespace {

// A screen: a title, a log of numbered lines (each long enough to be worth
// moving), and a status line.
std::vector<std::string> screen(int firstLine, int logRows) {
  // Index 0 is the title, 1 through logRows the log, and the last row the status. Starting the log
  // at a later firstLine shifts the log rows up by the difference.
  std::vector<std::string> rows = {"title"};
  for (int i = 0; i < logRows; ++i) {
    rows.push_back("│line " + std::to_string(firstLine + i) + std::string(60, '.') + "│");
  }
  rows.push_back("status");
  return rows;
}

// The string_views point into `rows`, which must outlive them.
std::vector<std::string_view> views(const std::vector<std::string>& rows) {
  return {rows.begin(), rows.end()};
}

TEST(RowShift, FindsTheShiftThatMovesTheMostRows) {
  struct Case {
    const char* name;
    std::vector<std::string> before, after;
    std::optional<RowShift> want;
  };
  const std::vector<std::string> unknown(12, "");  // a screen not drawn yet
  std::vector<std::string> shortRows = {"a", "b", "c", "d", "e"};
  std::vector<std::string> shortShifted = {"b", "c", "d", "e", "f"};
  // In the first case, row i+2 of before equals row i of after for rows 1 to 8, inside a region of
  // rows 1 to 10. The title and status lie outside the region.
  const Case cases[] = {
      {"a log that gained two lines moves up by two", screen(1, 10), screen(3, 10),
       RowShift{1, 10, 2}},
      {"a table that gained a row on top moves down by one", screen(2, 10), screen(1, 10),
       RowShift{1, 10, -1}},
      {"rows that changed in place stay", screen(1, 10), screen(100, 10), std::nullopt},
      {"the same screen stays", screen(1, 10), screen(1, 10), std::nullopt},
      {"rows too short to be worth a scroll are written", shortRows, shortShifted, std::nullopt},
      {"rows whose content is unknown are not moved", unknown, screen(2, 10), std::nullopt},
      {"a burst longer than any shift is written", screen(1, 10), screen(50, 10), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindRowShift(c.before, views(c.after)), c.want) << c.name;
  }
}

TEST(RowShift, MovesRowsAsTheTerminalDoes) {
  std::vector<std::string> rows = {"a", "b", "c", "d", "e"};
  // Rows 1 to 3 (b, c, d) move up by two: b and c leave the region, d lands at index 1, and the
  // two freed rows become empty.
  ApplyRowShift(rows, {1, 3, 2});
  EXPECT_EQ(rows, (std::vector<std::string>{"a", "d", "", "", "e"}));
  rows = {"a", "b", "c", "d", "e"};
  ApplyRowShift(rows, {0, 4, -1});
  EXPECT_EQ(rows, (std::vector<std::string>{"", "a", "b", "c", "d"}));
}

TEST(RowShift, SetsTheRegionIndexesAndGivesTheScreenBack) {
  std::string out;
  AppendRowShift(out, {1, 10, 2});
  // The region indexes 1 to 10 are written from 1 as 2;11, the cursor goes to the region's last
  // row, and one ESC D is sent per row moved up. ESC [ r then resets the region. The literal
  // breaks after each \x1b because D is a hex digit and would extend the escape.
  EXPECT_EQ(out,
            "\x1b[2;11r\x1b[11;1H\x1b"
            "D\x1b"
            "D\x1b[r");
  out.clear();
  // For a negative amount, the cursor goes to the region's top row and one ESC M is sent per row
  // moved down.
  AppendRowShift(out, {0, 4, -1});
  EXPECT_EQ(out,
            "\x1b[1;5r\x1b[1;1H\x1b"
            "M\x1b[r");
}

}  // namespace
}  // namespace orvik::tui
