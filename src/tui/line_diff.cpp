#include "tui/line_diff.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "tui/escapes.h"
#include "tui/sgr_state.h"
#include "tui/text_scanner.h"

namespace orvik::tui {

namespace {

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

}  // namespace

bool AppendLineChange(std::string& out, std::size_t row, std::string_view oldLine,
                      std::string_view newLine) {
  LineDiffer differ;
  return differ.Append(out, row, oldLine, newLine);
}

LineDiffer::LineDiffer() {
  Clear();
}

void LineDiffer::Clear() {
  rows_.clear();
  // The stylings are only those of kept lines: with none kept they start
  // over, so that a long run of ever new colours never grows the table for
  // good.
  states_.clear();
  states_.push_back(state{"", true, true});
  seen_.clear();
}

void LineDiffer::Shift(const RowShift& shift) {
  if (shift.bottom >= rows_.size()) rows_.resize(shift.bottom + 1);
  ApplyRowShift(rows_, shift);
}

std::size_t LineDiffer::intern(const std::string& sgrs) {
  if (const auto it = seen_.find(sgrs); it != seen_.end()) return it->second;
  const std::size_t index = addState(sgrs);
  seen_.emplace(sgrs, index);
  return index;
}

std::size_t LineDiffer::addState(const std::string& sgrs) {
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

void LineDiffer::appendSwitch(std::string& out, std::size_t from, std::size_t to) const {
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

bool LineDiffer::parse(std::string_view text, line& out) {
  out.cells.clear();
  out.width = 0;
  out.known = true;
  out.parsed = false;
  written_.clear();
  std::size_t stateIdx = 0;
  TextScanner scanner(text);
  for (TextToken t = scanner.Next(); t.kind != TextToken::Kind::End; t = scanner.Next()) {
    if (t.kind == TextToken::Kind::Escape) {
      const std::string_view seq = text.substr(t.begin, t.end - t.begin);
      switch (ClassifySgr(seq)) {
        case SgrKind::NotSgr:
          return false;
        case SgrKind::Reset:
          written_.clear();
          break;
        case SgrKind::ResetThenMore:
          written_.assign(seq);
          break;
        case SgrKind::Other:
          written_.append(seq);
          break;
      }
      stateIdx = intern(written_);
      continue;
    }
    if (t.kind != TextToken::Kind::Cluster || t.width <= 0) return false;
    const auto first = static_cast<unsigned char>(text[t.begin]);
    if (first < 0x20 || first == 0x7f) return false;
    const bool blank = t.end - t.begin == 1 && first == ' ' && states_[stateIdx].blankSpace;
    out.cells.push_back(cell{t.begin, t.end, out.width, t.width, stateIdx, blank});
    out.width += static_cast<std::size_t>(t.width);
  }
  out.parsed = true;
  return true;
}

bool LineDiffer::Append(std::string& out, std::size_t row, std::string_view oldLine,
                        std::string_view newLine) {
  // Bounded whatever the lines hold: past this many stylings the kept lines
  // are dropped and parsed again as they come.
  constexpr std::size_t kMaxStates = 512;
  constexpr std::size_t kMaxWritten = 2048;
  if (states_.size() > kMaxStates || seen_.size() > kMaxWritten) Clear();
  if (rows_.size() <= row) rows_.resize(row + 1);

  line& kept = rows_[row];
  const bool keptOld = kept.known && kept.text == oldLine;
  if (!keptOld) parse(oldLine, old_);
  const line& before = keptOld ? kept : old_;
  new_.text.assign(newLine);
  parse(newLine, new_);
  const bool changed = before.parsed && new_.parsed && diff(row, oldLine, before, newLine, new_);
  if (changed) out.append(body_);
  // The new line is what the row holds next, whatever was written for it.
  std::swap(kept, new_);
  return changed;
}

bool LineDiffer::diff(std::size_t row, std::string_view oldLine, const line& before,
                      std::string_view newLine, const line& after) {
  auto sameCell = [&](const cell& ca, const cell& cb) {
    if (ca.col != cb.col || ca.width != cb.width) return false;
    if (ca.blank && cb.blank) return true;
    return ca.state == cb.state && oldLine.substr(ca.begin, ca.end - ca.begin) ==
                                       newLine.substr(cb.begin, cb.end - cb.begin);
  };

  // Walk both lines by column; a new cell is dirty unless the old line has
  // the same cell at the same column.
  std::vector<bool>& dirty = dirty_;
  dirty.assign(after.cells.size(), true);
  bool anySame = false;
  for (std::size_t i = 0, j = 0; i < after.cells.size(); ++i) {
    const cell& c = after.cells[i];
    while (j < before.cells.size() && before.cells[j].col < c.col) ++j;
    if (j < before.cells.size() && sameCell(before.cells[j], c)) {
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
  std::vector<run>& runs = runs_;
  runs.clear();
  for (std::size_t i = 0; i < after.cells.size(); ++i) {
    if (!dirty[i]) continue;
    if (!runs.empty() && runs.back().last + 1 == i) {
      runs.back().last = i;
    } else {
      runs.push_back(run{i, i});
    }
  }

  std::string& body = body_;
  body.clear();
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
      if (c.state != pen) appendSwitch(body, pen, c.state);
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
  return body.size() < wholeBytes;
}

}  // namespace orvik::tui
