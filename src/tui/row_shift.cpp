#include "tui/row_shift.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tui/escapes.h"

namespace orvik::tui {

namespace {

// A burst of more rows than this at once is written as it is.
constexpr int kMaxShift = 32;
// The margins, the cursor move and giving the margins back, in bytes.
constexpr long kShiftCost = 24;
// A shift saving less than this is not worth the terminal's work: a short
// row or two written again costs about as much.
constexpr long kMinSaving = 64;

long bytes(std::string_view s) {
  return static_cast<long>(s.size());
}

struct Candidate {
  RowShift shift;
  long saving = kMinSaving;
};

}  // namespace

std::optional<RowShift> FindRowShift(const std::vector<std::string>& before,
                                     const std::vector<std::string_view>& after) {
  const int rows = static_cast<int>(std::min(before.size(), after.size()));
  if (rows < 2) return std::nullopt;
  auto at = [](const auto& v, int r) -> std::string_view { return v[static_cast<std::size_t>(r)]; };
  // keptBytes[r]: the bytes of the rows above r that stay as they are without
  // a shift, and that a shift bringing them in empty would cost.
  std::vector<long> keptBytes(static_cast<std::size_t>(rows) + 1, 0);
  std::vector<char> kept(static_cast<std::size_t>(rows), 0);
  for (int r = 0; r < rows; ++r) {
    const bool stays = !at(before, r).empty() && at(before, r) == at(after, r);
    kept[static_cast<std::size_t>(r)] = stays;
    keptBytes[static_cast<std::size_t>(r) + 1] =
        keptBytes[static_cast<std::size_t>(r)] + (stays ? bytes(at(after, r)) : 0);
  }
  auto keptIn = [&](int from, int to) {
    return keptBytes[static_cast<std::size_t>(to)] - keptBytes[static_cast<std::size_t>(from)];
  };

  Candidate best;
  bool found = false;
  for (int by = 1; by < rows && by <= kMaxShift; ++by) {
    for (const int dir : {1, -1}) {
      // After the shift, row r shows what row r + dir * by showed. The best
      // run of rows is the one whose moved rows save the most bytes net of
      // the unchanged rows the shift would break (the largest-sum segment).
      const int first = dir > 0 ? 0 : by;
      const int last = dir > 0 ? rows - by : rows;
      long run = 0;
      int start = first;
      for (int r = first; r < last; ++r) {
        const std::string_view from = at(before, r + dir * by);
        const bool moved = !from.empty() && from == at(after, r);
        const bool stays = kept[static_cast<std::size_t>(r)] != 0;
        long gain = 0;
        if (moved && !stays) gain = bytes(at(after, r));
        if (!moved && stays) gain = -bytes(at(after, r));
        if (run <= 0) {
          run = 0;
          start = r;
        }
        run += gain;
        if (run <= 0 || gain <= 0) continue;
        // The run is rows [start, r]; the rows the shift brings in empty
        // sit past its far end, and those that showed the same before must
        // be written again.
        RowShift shift;
        long lost = 0;
        if (dir > 0) {
          shift = {static_cast<std::size_t>(start), static_cast<std::size_t>(r + by), by};
          lost = keptIn(r + 1, r + 1 + by);
        } else {
          shift = {static_cast<std::size_t>(start - by), static_cast<std::size_t>(r), -by};
          lost = keptIn(start - by, start);
        }
        const long saving = run - lost - kShiftCost - 2L * by;
        if (saving > best.saving) {
          best = {shift, saving};
          found = true;
        }
      }
    }
  }
  if (!found) return std::nullopt;
  return best.shift;
}

void AppendRowShift(std::string& out, const RowShift& shift) {
  out.append("\x1b[");
  out.append(std::to_string(shift.top + 1));
  out.push_back(';');
  out.append(std::to_string(shift.bottom + 1));
  out.push_back('r');
  // Index at the bottom margin moves the region up a row; reverse index at
  // the top margin moves it down. Both are as old as scroll regions are.
  const bool up = shift.by > 0;
  AppendMoveTo(out, up ? shift.bottom : shift.top, 0);
  for (int i = 0; i < std::abs(shift.by); ++i)
    out.append(up ? "\x1b"
                    "D"
                  : "\x1b"
                    "M");
  out.append("\x1b[r");
}

}  // namespace orvik::tui
