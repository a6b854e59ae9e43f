#pragma once
// Rewriting part of a terminal line: when a frame line changed in a few
// cells only (a clock, a counter), the bytes that repaint just those cells
// are far fewer than the whole styled line.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tui/row_shift.h"

namespace orvik::tui {

// Appends to out the bytes that turn row `row` (from 0) from oldLine into
// newLine, both as last written by the frame encoder, and returns true: the
// runs of changed cells, or when no cell stayed the same the whole line, in
// either case with the styling set by one sequence wherever it changes, and
// spaces whose styling shows nothing on them (no background, inverse,
// underline or strike-through) taken as erased cells. Or
// returns false and appends nothing when writing newLine as it stands is as
// cheap, or the lines hold something this cell-wise comparison does not model
// (escape sequences other than SGR, tabs, controls, zero-width clusters). The
// terminal is assumed to have no styling active before, and is left with none
// after.
bool AppendLineChange(std::string& out, std::size_t row, std::string_view oldLine,
                      std::string_view newLine);

// AppendLineChange for a writer that changes the same rows frame after
// frame: the line each row was last given as newLine is kept parsed, so when
// the row changes again its old line is not parsed a second time. A kept
// parse is used only for the very text it was made from. It appends exactly
// what AppendLineChange appends.
class LineDiffer {
 public:
  LineDiffer();

  bool Append(std::string& out, std::size_t row, std::string_view oldLine,
              std::string_view newLine);
  // The screen's rows moved: the kept lines move with them.
  void Shift(const RowShift& shift);
  // Drops every kept line (a screen drawn anew, a resize).
  void Clear();

 private:
  // One character cell of a line (two columns for a wide character): where
  // its text lies, where it stands, and the styling in force for it.
  struct cell {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t col = 0;
    int width = 1;
    std::size_t state = 0;  // index into states_
    // A space whose styling shows nothing on it (a colour of the text,
    // bold): it looks exactly like an erased cell.
    bool blank = false;
  };
  struct line {
    std::string text;
    std::vector<cell> cells;
    std::size_t width = 0;
    bool known = false;   // holds a row's line
    bool parsed = false;  // and the cells model it
    void clear() {
      text.clear();
      cells.clear();
      width = 0;
      known = parsed = false;
    }
  };
  // A styling in force, as the one SGR sequence that sets it after a reset
  // (or the sequences as written, when they hold something CompactSgr does
  // not model). Equal stylings get equal indexes however they were written.
  struct state {
    std::string text;
    bool single;      // one sequence, "ESC[...m"
    bool blankSpace;  // a space under it looks like an erased cell
  };
  struct run {
    std::size_t first;
    std::size_t last;
  };

  bool parse(std::string_view text, line& out);
  std::size_t intern(const std::string& sgrs);
  std::size_t addState(const std::string& sgrs);
  void appendSwitch(std::string& out, std::size_t from, std::size_t to) const;
  bool diff(std::size_t row, std::string_view oldLine, const line& before, std::string_view newLine,
            const line& after);

  std::vector<line> rows_;  // per row, the line last given for it
  std::vector<state> states_;
  // Each styling as written, with its index in states_: a line repeats a
  // handful of stylings many times over, and each form is compacted once.
  std::unordered_map<std::string, std::size_t> seen_;
  // Scratch kept between calls for its storage.
  line old_, new_;
  std::string written_;  // the styling as written so far on a line
  std::vector<bool> dirty_;
  std::vector<run> runs_;
  std::string body_;
};

}  // namespace orvik::tui
