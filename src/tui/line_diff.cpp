#include "tui/line_diff.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "tui/escapes.h"
#include "tui/sgr_state.h"
#include "tui/text_scanner.h"

namespace orvik::tui {

namespace {

// One character cell of a line (two columns for a wide character): where its
// text lies, where it stands, and the styling in force for it.
struct cell {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t col = 0;
  int width = 1;
  std::size_t state = 0;  // index into the pair's shared list of states
  // A space whose styling shows nothing on it (a colour of the text, bold):
  // it looks exactly like an erased cell.
  bool blank = false;
};

// Whether a space under the styling `params` (of one compact SGR sequence)
// looks like an erased cell: attributes of the text alone, no background,
// inverse, underline or strike-through.
bool showsNothingOnASpace(std::string_view params) {
  std::size_t pos = 0;
  auto next = [&]() -> int {
    const std::size_t end = params.find(';', pos);
    const std::string_view part = params.substr(pos, end - pos);
    pos = end == std::string_view::npos ? params.size() + 1 : end + 1;
    int n = 0;
    for (const char c : part) n = n * 10 + (c - '0');
    return n;
  };
  while (pos <= params.size() && !params.empty()) {
    const int n = next();
    if (n == 38) {
      const int form = next();
      if (form == 5) {
        next();
      } else if (form == 2) {
        next(), next(), next();
      } else {
        return false;
      }
    } else if (!(n == 0 || n == 1 || n == 2 || n == 3 || n == 5 || (n >= 30 && n <= 37) ||
                 n == 39 || (n >= 90 && n <= 97))) {
      return false;
    }
  }
  return true;
}

// The styling in force, as the one SGR sequence that sets it after a reset
// (or the sequences as written, when they hold something CompactSgr does not
// model); states of both lines go into one list, so equal stylings get equal
// indexes however they were written.
class stateTable {
 public:
  stateTable() { states_.push_back(state{"", true, true}); }
  std::size_t intern(const std::string& sgrs) {
    // A line repeats a handful of stylings many times over; each form as
    // written is compacted once.
    for (const auto& [written, index] : seen_) {
      if (written == sgrs) return index;
    }
    const std::size_t index = add(sgrs);
    seen_.emplace_back(sgrs, index);
    return index;
  }
  const std::string& text(std::size_t i) const { return states_[i].text; }
  bool blankSpace(std::size_t i) const { return states_[i].blankSpace; }
  // Appends what turns styling `from` into styling `to`.
  void appendSwitch(std::string& out, std::size_t from, std::size_t to) const {
    const state& next = states_[to];
    if (from == 0) {
      out.append(next.text);
    } else if (to == 0) {
      out.append(kSgrReset);
    } else if (next.single) {
      out.append("\x1b[0;");  // the reset and the new styling in one sequence
      out.append(next.text, 2);
    } else {
      out.append(kSgrReset);
      out.append(next.text);
    }
  }

 private:
  struct state {
    std::string text;
    bool single;      // one sequence, "ESC[...m"
    bool blankSpace;  // a space under it looks like an erased cell
  };

  std::size_t add(const std::string& sgrs) {
    state s{sgrs, false, false};
    if (auto params = CompactSgr(sgrs)) {
      s.text = params->empty() ? "" : "\x1b[" + *params + "m";
      s.single = true;
      s.blankSpace = showsNothingOnASpace(*params);
    }
    for (std::size_t i = 0; i < states_.size(); ++i) {
      if (states_[i].text == s.text) return i;
    }
    states_.push_back(std::move(s));
    return states_.size() - 1;
  }

  std::vector<state> states_;
  // Each styling as written, with its index in states_.
  std::vector<std::pair<std::string, std::size_t>> seen_;
};

struct parsedLine {
  std::vector<cell> cells;
  std::size_t width = 0;
};

bool parse(std::string_view line, stateTable& states, parsedLine& out) {
  std::string state;
  std::size_t stateIdx = 0;
  TextScanner scanner(line);
  for (TextToken t = scanner.Next(); t.kind != TextToken::Kind::End; t = scanner.Next()) {
    if (t.kind == TextToken::Kind::Escape) {
      const std::string_view seq = line.substr(t.begin, t.end - t.begin);
      switch (ClassifySgr(seq)) {
        case SgrKind::NotSgr:
          return false;
        case SgrKind::Reset:
          state.clear();
          break;
        case SgrKind::ResetThenMore:
          state.assign(seq);
          break;
        case SgrKind::Other:
          state.append(seq);
          break;
      }
      stateIdx = states.intern(state);
      continue;
    }
    if (t.kind != TextToken::Kind::Cluster || t.width <= 0) return false;
    const auto first = static_cast<unsigned char>(line[t.begin]);
    if (first < 0x20 || first == 0x7f) return false;
    const bool blank = t.end - t.begin == 1 && first == ' ' && states.blankSpace(stateIdx);
    out.cells.push_back(cell{t.begin, t.end, out.width, t.width, stateIdx, blank});
    out.width += static_cast<std::size_t>(t.width);
  }
  return true;
}

bool sameCell(std::string_view a, const cell& ca, std::string_view b, const cell& cb) {
  if (ca.col != cb.col || ca.width != cb.width) return false;
  if (ca.blank && cb.blank) return true;
  return ca.state == cb.state &&
         a.substr(ca.begin, ca.end - ca.begin) == b.substr(cb.begin, cb.end - cb.begin);
}

// A run of new cells [first, last] to write.
struct run {
  std::size_t first;
  std::size_t last;
};

}  // namespace

bool AppendLineChange(std::string& out, std::size_t row, std::string_view oldLine,
                      std::string_view newLine) {
  stateTable states;
  parsedLine before, after;
  if (!parse(oldLine, states, before) || !parse(newLine, states, after)) return false;

  // Walk both lines by column; a new cell is dirty unless the old line has
  // the same cell at the same column.
  std::vector<bool> dirty(after.cells.size(), true);
  bool anySame = false;
  for (std::size_t i = 0, j = 0; i < after.cells.size(); ++i) {
    const cell& c = after.cells[i];
    while (j < before.cells.size() && before.cells[j].col < c.col) ++j;
    if (j < before.cells.size() && sameCell(oldLine, before.cells[j], newLine, c)) {
      dirty[i] = false;
      anySame = true;
    }
  }
  // Nothing kept: the line is erased and written whole, still with its
  // styling set in one sequence wherever it changes; its blank cells are
  // what the erase leaves, so the cursor steps over them.
  const bool whole = !anySame;
  if (whole) {
    // Runs of blank cells shorter than this cost less written than stepped
    // over; trailing ones are never written.
    constexpr std::size_t kMinSkipped = 4;
    const std::size_t n = after.cells.size();
    for (std::size_t i = 0; i < n;) {
      std::size_t j = i;
      while (j < n && after.cells[j].blank) ++j;
      if (j - i >= kMinSkipped || (j == n && j > i)) {
        for (std::size_t k = i; k < j; ++k) dirty[k] = false;
      }
      i = j == i ? i + 1 : j;
    }
  }

  // Runs of dirty cells, each written where it stands: a clean cell is never
  // written again. Between two runs on the row the cursor steps forward, and
  // the styling in force carries over when the next run starts in the same.
  std::vector<run> runs;
  for (std::size_t i = 0; i < after.cells.size(); ++i) {
    if (!dirty[i]) continue;
    if (!runs.empty() && runs.back().last + 1 == i) {
      runs.back().last = i;
    } else {
      runs.push_back(run{i, i});
    }
  }

  std::string body;
  std::size_t cursor = SIZE_MAX;  // the column after the last write
  std::size_t pen = 0;            // the styling the terminal has in force
  if (whole) {
    AppendMoveTo(body, row, 0);
    body.append(kEraseLine);
    cursor = 0;
  }
  for (const run& r : runs) {
    const cell& first = after.cells[r.first];
    const cell& last = after.cells[r.last];
    if (cursor != SIZE_MAX && first.col > cursor) {
      AppendCursorForward(body, first.col - cursor);
    } else if (cursor != first.col) {
      AppendMoveTo(body, row, first.col);
    }
    // Cell by cell: a change of styling inside the run is written as the one
    // sequence that sets it, not as the line's own sequences.
    for (std::size_t i = r.first; i <= r.last; ++i) {
      const cell& c = after.cells[i];
      if (c.state != pen) states.appendSwitch(body, pen, c.state);
      pen = c.state;
      body.append(newLine.substr(c.begin, c.end - c.begin));
    }
    cursor = last.col + static_cast<std::size_t>(last.width);
  }
  if (pen != 0) body.append(kSgrReset);
  if (!whole && after.width < before.width) {
    if (cursor == SIZE_MAX) {
      AppendMoveTo(body, row, after.width);
    } else if (cursor < after.width) {
      AppendCursorForward(body, after.width - cursor);
    }
    body.append(kEraseToEnd);
  }

  // What a whole-line write of the line as it stands would cost: move,
  // erase, the line, reset.
  std::string move;
  AppendMoveTo(move, row, 0);
  const std::size_t wholeBytes =
      move.size() + kEraseLine.size() + newLine.size() + kSgrReset.size();
  if (body.size() >= wholeBytes) return false;
  out.append(body);
  return true;
}

}  // namespace orvik::tui
