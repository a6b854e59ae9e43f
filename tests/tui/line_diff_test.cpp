#include "tui/line_diff.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tui/frame_encoder.h"
#include "tui/row_shift.h"
#include "virtual_screen.h"

namespace orvik::tui {
namespace {

// One row of a terminal that understands what the encoder writes.
class Row {
 public:
  explicit Row(int width) : screen_(width, 1) {}
  void Apply(std::string_view bytes) { screen_.Apply(bytes); }
  std::vector<std::string> Cells() const { return screen_.Row(0); }

 private:
  testing::VirtualScreen screen_;
};

std::string wholeLine(std::string_view line) {
  return "\x1b[1;1H\x1b[2K" + std::string(line) + "\x1b[0m";
}

const std::string fg = "\x1b[38;2;232;234;237m";
const std::string bg = "\x1b[48;2;58;63;69m";

std::string statusBar(std::string_view age) {
  std::string text =
      "jobs: 2 · sel: a · mode: sqlite · refresh " + std::string(age) + " ago · q quit · ? help";
  text.append(90 - 16 - age.size(), ' ');
  return fg + bg + text + "\x1b[0m";
}

TEST(AppendLineChange, RepaintsTheSameRowAsAWholeLineWould) {
  struct Case {
    const char* name;
    std::string before, after;
  };
  const std::vector<Case> cases = {
      {"a digit in the middle", "loss 0.25 at step 12 done", "loss 0.25 at step 13 done"},
      {"a longer value shifts the rest", "refresh 4ms ago · q quit", "refresh 13ms ago · q quit"},
      {"a shorter line erases the end", "abcdefghij klmnop", "abcdefghij kl"},
      {"a longer line", "abcdefghij", "abcdefghij and more"},
      {"styled bar with padding", statusBar("4ms"), statusBar("13ms")},
      {"colour changes, text stays", "x \x1b[31mred\x1b[0m and more text here",
       "x \x1b[32mred\x1b[0m and more text here"},
      {"reset then more", "ab \x1b[0;1mbold\x1b[0m cd ef gh ij",
       "ab \x1b[0;1mBOLD\x1b[0m cd ef gh ij"},
      {"wide characters move", "ab界cd ef gh ij kl", "a界bcd ef gh ij kl"},
      {"braille cells", "│⠁⠂⠄⡀⢀ ⠈⠐⠠│ tail text", "│⠁⠂⠆⡀⢀ ⠈⠐⠠│ tail text"},
      {"nothing in common, styled", "\x1b[38;5;245m\x1b[1mabc\x1b[0m",
       "\x1b[38;5;245m\x1b[1m\x1b[38;5;32mxyz\x1b[0m"},
      {"an erased row gets padding under a text colour", "",
       "\x1b[38;5;245m│log line" + std::string(40, ' ') + "│\x1b[0m"},
      {"an erased row gets spaces on a background", "", bg + "status" + std::string(40, ' ')},
      {"an erased row gets underlined and inverse spaces", "",
       "a\x1b[4m" + std::string(6, ' ') + "\x1b[0;7m" + std::string(6, ' ') + "\x1b[0mb"},
      {"an erased row gets gaps of every length", "", "a b  c   d    e     f      "},
      {"padding whose text colour changed", "\x1b[31mred" + std::string(30, ' ') + "end",
       "\x1b[32mred" + std::string(30, ' ') + "end"},
  };
  for (const Case& c : cases) {
    Row expected(100), patched(100);
    expected.Apply(wholeLine(c.after));
    patched.Apply(wholeLine(c.before));
    std::string out;
    if (!AppendLineChange(out, 0, c.before, c.after)) out = wholeLine(c.after);
    patched.Apply(out);
    EXPECT_EQ(patched.Cells(), expected.Cells()) << c.name;
  }
}

TEST(AppendLineChange, WritesOnlyAroundTheChange) {
  std::string out;
  ASSERT_TRUE(AppendLineChange(out, 59, statusBar("4ms"), statusBar("13ms")));
  EXPECT_LT(out.size(), 100u) << out;
  EXPECT_EQ(out.rfind("\x1b[60;", 0), 0u);
}

TEST(AppendLineChange, StepsOverPaddingThatLooksErased) {
  // A log row drawn on an erased row: its 100 cells of padding before the
  // border cost one cursor move, and trailing padding nothing.
  const std::string padded = "\x1b[38;5;245m│[stdout] step 12" + std::string(100, ' ') + "│";
  const std::string trailing = "\x1b[38;5;245m│[stdout] step 12" + std::string(100, ' ');
  for (const std::string& line : {padded, trailing}) {
    std::string out;
    ASSERT_TRUE(AppendLineChange(out, 3, "", line));
    EXPECT_LT(out.size(), 60u) << out;
  }
}

TEST(AppendLineChange, LeavesLinesItCannotModelToAWholeWrite) {
  struct Case {
    const char* name;
    std::string before, after;
  };
  const std::vector<Case> cases = {
      {"a hyperlink sequence", "\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\ and text",
       "\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\ and test"},
      {"a tab", "a\tb and the rest", "a\tc and the rest"},
      {"a control character", "a\x01 b and the rest", "a\x01 c and the rest"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_FALSE(AppendLineChange(out, 0, c.before, c.after)) << c.name;
    EXPECT_EQ(out, "") << c.name;
  }
}

// Rows changed frame after frame as a chart and a log change them, through
// one LineDiffer kept throughout: each change writes what a fresh diff of the
// same pair writes, also where rows move, the screen is drawn anew, a row
// returns to an earlier text, the old line is not the one last given for the
// row, and the stylings outgrow what the differ keeps.
TEST(LineDiffer, WritesWhatAFreshDiffWrites) {
  std::mt19937 rng(11);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  auto num = [&](std::size_t n) { return std::to_string(pick(n)); };
  auto style = [&]() -> std::string {
    switch (pick(8)) {
      case 0:
        return "\x1b[0m";
      case 1:
        return "\x1b[1m";
      case 2:
        return "\x1b[0;2m";
      case 3:
        return "\x1b[38;5;" + num(256) + "m";
      case 4:  // ever new forms, past what the differ keeps
      case 6:
        return "\x1b[38;2;" + num(256) + ";" + num(256) + ";" + num(256) + "m";
      case 5:
        return "\x1b[48;5;" + num(3) + "m";
      default:
        return "\x1b[4:3m";  // a form the compaction does not model
    }
  };
  auto line = [&]() {
    std::string out;
    const std::size_t cells = pick(30);
    for (std::size_t i = 0; i < cells; ++i) {
      if (pick(3) == 0) out += style();
      const std::size_t kind = pick(8);
      if (kind == 0) {
        out += "⣿";
      } else if (kind == 1) {
        out += "界";
      } else if (kind == 2) {
        out += "     ";
      } else {
        out += static_cast<char>('a' + pick(3));
      }
    }
    if (pick(40) == 0) out += "\t";  // a line the diff leaves to a whole write
    return out;
  };
  // A few letters changed; the letters a to c never occur inside an escape.
  auto mutate = [&](std::string s) {
    for (int k = 0; k < 3; ++k) {
      const std::size_t p = s.empty() ? 0 : pick(s.size());
      if (p < s.size() && s[p] >= 'a' && s[p] <= 'c') s[p] = static_cast<char>('a' + pick(3));
    }
    return s;
  };

  constexpr std::size_t kRows = 6;
  LineDiffer differ;
  std::vector<std::string> shown(kRows);  // what each row holds
  std::vector<std::vector<std::string>> earlier(kRows);
  for (int step = 0; step < 6000; ++step) {
    // Drawn anew seldom, so that the stylings do outgrow what is kept.
    const std::size_t what = pick(1000);
    if (what == 0) {
      differ.Clear();
      for (std::string& s : shown) s.clear();
      continue;
    }
    if (what <= 10) {
      const std::size_t top = pick(kRows - 1);
      const std::size_t bottom = top + 1 + pick(kRows - 1 - top);
      const int by = static_cast<int>(1 + pick(bottom - top)) * (pick(2) ? 1 : -1);
      const RowShift shift{top, bottom, by};
      differ.Shift(shift);
      ApplyRowShift(shown, shift);
      continue;
    }
    const std::size_t row = pick(kRows);
    std::vector<std::string>& past = earlier[row];
    const std::size_t how = pick(4);
    const std::string next = how == 0 && !past.empty() ? past[pick(past.size())]
                             : how == 1                ? line()
                                                       : mutate(shown[row]);
    const std::string old = pick(50) == 0 ? line() : shown[row];
    std::string kept, fresh;
    const bool keptWritten = differ.Append(kept, row, old, next);
    const bool freshWritten = AppendLineChange(fresh, row, old, next);
    ASSERT_EQ(keptWritten, freshWritten) << "step " << step;
    ASSERT_EQ(kept, fresh) << "step " << step;
    shown[row] = next;
    if (past.size() < 8) {
      past.push_back(next);
    } else {
      past[pick(past.size())] = next;
    }
  }
}

TEST(FrameEncoderLineChange, AClockTickCostsTheClockOnly) {
  FrameEncoder enc(ColorProfile::TrueColor, 24);
  View v;
  v.content = "header\n" + statusBar("4ms");
  std::string first;
  enc.Encode(v, first);
  v.content = "header\n" + statusBar("13ms");
  std::string second;
  enc.Encode(v, second);
  EXPECT_LT(second.size(), 100u);
  EXPECT_EQ(second.find("header"), std::string::npos);
  Row row(100);
  row.Apply(wholeLine(statusBar("4ms")));
  const std::string body = second.substr(second.find("\x1b[2;"));
  row.Apply(body);
  Row expected(100);
  expected.Apply(wholeLine(statusBar("13ms")));
  EXPECT_EQ(row.Cells(), expected.Cells());
}

}  // namespace
}  // namespace orvik::tui
