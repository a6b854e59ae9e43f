#include "tui/line_diff.h"

#include <cstdint>
#include <vector>

#include "tui/escapes.h"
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
};

// The SGR sequences in force, written out since the last reset; states of
// both lines go into one list, so equal texts get equal indexes.
class stateTable {
 public:
  stateTable() { states_.emplace_back(); }
  std::size_t intern(const std::string& s) {
    for (std::size_t i = 0; i < states_.size(); ++i) {
      if (states_[i] == s) return i;
    }
    states_.push_back(s);
    return states_.size() - 1;
  }
  const std::string& text(std::size_t i) const { return states_[i]; }

 private:
  std::vector<std::string> states_;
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
    out.cells.push_back(cell{t.begin, t.end, out.width, t.width, stateIdx});
    out.width += static_cast<std::size_t>(t.width);
  }
  return true;
}

bool sameCell(std::string_view a, const cell& ca, std::string_view b, const cell& cb) {
  return ca.col == cb.col && ca.width == cb.width && ca.state == cb.state &&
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
  if (!anySame) return false;

  // Runs of dirty cells; a short stretch of clean cells between two runs is
  // cheaper to write again than to jump over.
  std::vector<run> runs;
  for (std::size_t i = 0; i < after.cells.size(); ++i) {
    if (!dirty[i]) continue;
    if (!runs.empty()) {
      const cell& prevEnd = after.cells[runs.back().last];
      const std::size_t gapBytes = after.cells[i].begin - prevEnd.end;
      const std::size_t jumpBytes = 10 + states.text(after.cells[i].state).size();
      if (gapBytes <= jumpBytes) {
        runs.back().last = i;
        continue;
      }
    }
    runs.push_back(run{i, i});
  }

  std::string body;
  std::size_t cursor = SIZE_MAX;  // the column after the last write
  for (const run& r : runs) {
    const cell& first = after.cells[r.first];
    const cell& last = after.cells[r.last];
    AppendMoveTo(body, row, first.col);
    const std::string& state = states.text(first.state);
    body.append(state);
    body.append(newLine.substr(first.begin, last.end - first.begin));
    if (!state.empty() || last.state != first.state) body.append(kSgrReset);
    cursor = last.col + static_cast<std::size_t>(last.width);
  }
  if (after.width < before.width) {
    if (cursor != after.width) AppendMoveTo(body, row, after.width);
    body.append(kEraseToEnd);
  }

  // What a whole-line write would cost: move, erase, the line, reset.
  std::string whole;
  AppendMoveTo(whole, row, 0);
  const std::size_t wholeBytes =
      whole.size() + kEraseLine.size() + newLine.size() + kSgrReset.size();
  if (body.size() >= wholeBytes) return false;
  out.append(body);
  return true;
}

}  // namespace orvik::tui
