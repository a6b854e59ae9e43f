// The frame encoder's diffs, applied to a terminal that has the last frame,
// must leave the very screen a full repaint of the next frame leaves.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tui/frame_encoder.h"
#include "virtual_screen.h"

namespace orvik::tui {
namespace {

using testing::VirtualScreen;

constexpr int kWidth = 40;
constexpr int kHeight = 6;

// Random lines of plain text, braille, wide characters and combining marks
// under a handful of styles, each line at most kWidth columns.
class Lines {
 public:
  explicit Lines(unsigned seed) : rng_(seed) {}

  std::string Line() {
    std::string out;
    int cols = 0;
    const int target = pick(kWidth + 1);
    while (cols < target) {
      if (pick(4) == 0) out += style();
      const int kind = pick(6);
      if (kind == 0 && cols + 2 <= target) {
        out += pick(2) ? "界" : "ｱ";
        cols += 2;
      } else if (kind == 1) {
        out += braille[static_cast<std::size_t>(pick(static_cast<int>(braille.size())))];
        ++cols;
      } else if (kind == 2) {
        out += "e\xcc\x81";  // e and a combining acute: one cell
        ++cols;
      } else {
        out += static_cast<char>('a' + pick(3));
        ++cols;
      }
    }
    if (pick(2)) out += "\x1b[0m";
    return out;
  }

  // The line with a few cells changed, as a moving chart changes a row.
  std::string Mutate(const std::string& line) {
    if (pick(5) == 0) return Line();
    std::string out = line;
    const int edits = 1 + pick(3);
    for (int i = 0; i < edits; ++i) {
      // Replace one ASCII letter by a braille cell or another letter; the
      // column count stays the same.
      std::vector<std::size_t> letters;
      for (std::size_t p = 0; p < out.size(); ++p) {
        if (out[p] >= 'a' && out[p] <= 'c' && (p == 0 || out[p - 1] != '\x1b') &&
            !insideEscape(out, p)) {
          letters.push_back(p);
        }
      }
      if (letters.empty()) break;
      const std::size_t p =
          letters[static_cast<std::size_t>(pick(static_cast<int>(letters.size())))];
      const int how = pick(3);
      if (how == 0) {
        out.replace(p, 1,
                    braille[static_cast<std::size_t>(pick(static_cast<int>(braille.size())))]);
      } else if (how == 1) {
        out.replace(p, 1, style() + std::string(1, static_cast<char>('a' + pick(3))));
      } else {
        out[p] = static_cast<char>('a' + pick(3));
      }
    }
    return out;
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::string style() {
    static const std::vector<std::string> styles = {
        "\x1b[0m",          "\x1b[1m",          "\x1b[38;2;255;0;0m", "\x1b[38;2;0;128;255m",
        "\x1b[48;2;9;9;9m", "\x1b[0;2m",        "\x1b[31m",           "\x1b[7m",
        "\x1b[38;5;202m",   "\x1b[22m\x1b[39m",
    };
    return styles[static_cast<std::size_t>(pick(static_cast<int>(styles.size())))];
  }

  static bool insideEscape(const std::string& s, std::size_t p) {
    const std::size_t esc = s.rfind('\x1b', p);
    if (esc == std::string::npos) return false;
    const std::size_t m = s.find('m', esc);
    return m != std::string::npos && m >= p;
  }

  const std::vector<std::string> braille = {"⠁", "⠂", "⠄", "⡀", "⢀", "⣿", "⠉", "⢸"};
  std::mt19937 rng_;
};

std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

View viewOf(const std::vector<std::string>& lines) {
  View v;
  v.content = join(lines);
  v.altScreen = true;
  return v;
}

VirtualScreen repainted(const View& v, int height = kHeight) {
  FrameEncoder fresh(ColorProfile::TrueColor, height);
  std::string out;
  fresh.Encode(v, out);
  VirtualScreen screen(kWidth, height);
  screen.Apply(out);
  return screen;
}

// Draws frame a, then frame b, on the screen; returns the bytes of b.
std::string drawBoth(FrameEncoder& enc, VirtualScreen& screen, const std::vector<std::string>& a,
                     const std::vector<std::string>& b) {
  std::string out;
  enc.Encode(viewOf(a), out);
  screen.Apply(out);
  out.clear();
  enc.Encode(viewOf(b), out);
  screen.Apply(out);
  return out;
}

TEST(FrameEncoderScreen, ADiffLeavesTheScreenARepaintLeaves) {
  Lines gen(7);
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> a, b;
    for (int r = 0; r < kHeight; ++r) a.push_back(gen.Line());
    // Fewer rows in the second frame now and then: the rest is cleared.
    const int rowsB = round % 7 == 0 ? kHeight - 2 : kHeight;
    for (int r = 0; r < rowsB; ++r) b.push_back(gen.Mutate(a[static_cast<std::size_t>(r)]));
    FrameEncoder enc(ColorProfile::TrueColor, kHeight);
    VirtualScreen screen(kWidth, kHeight);
    drawBoth(enc, screen, a, b);
    const VirtualScreen want = repainted(viewOf(b));
    ASSERT_EQ(screen.Cells(), want.Cells()) << "round " << round << "\nbefore:\n"
                                            << join(a) << "\nafter:\n"
                                            << join(b);
    ASSERT_TRUE(screen.Unknown().empty()) << screen.Unknown().front();
  }
}

TEST(FrameEncoderScreen, AChangedCellRunRewritesNoUnchangedCell) {
  // A braille row in which three cells moved: the diff writes those three
  // cells and no other.
  const std::string row = "\x1b[38;2;0;128;255m⠁⠂⠄⡀⢀⣿⠉⢸⠁⠂⠄⡀⢀⣿⠉⢸⠁⠂⠄⡀\x1b[0m";
  std::string moved = row;
  moved.replace(moved.find("⢀"), 3, "⣿");
  moved.replace(moved.rfind("⠉"), 3, "⠁");
  moved.replace(moved.rfind("⡀"), 3, "⠂");
  FrameEncoder enc(ColorProfile::TrueColor, kHeight);
  VirtualScreen screen(kWidth, kHeight);
  std::string out;
  enc.Encode(viewOf({"title", row}), out);
  screen.Apply(out);
  const int rewritesBefore = screen.Rewrites();
  out.clear();
  enc.Encode(viewOf({"title", moved}), out);
  screen.Apply(out);
  EXPECT_EQ(screen.Rewrites(), rewritesBefore) << out;
  EXPECT_EQ(screen.Cells(), repainted(viewOf({"title", moved})).Cells());
}

TEST(FrameEncoderScreen, MovingRowsLeavesTheScreenARepaintLeaves) {
  // Frames whose rows moved up or down inside a random band, with rows
  // coming in at its edge and now and then a row changed in place or the
  // frame shorter; the scroll region must be used and leave the very screen
  // a repaint leaves.
  constexpr int height = 14;
  Lines gen(11);
  std::mt19937 rng(5);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  int scrolled = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> a;
    for (int r = 0; r < height; ++r) a.push_back(gen.Line());
    std::vector<std::string> b = a;
    const int top = pick(height - 2);
    const int bottom = top + 1 + pick(height - top - 1);
    const int by = (1 + pick(std::min(3, bottom - top))) * (pick(2) ? 1 : -1);
    for (int r = top; r <= bottom; ++r) {
      const int from = r + by;
      b[static_cast<std::size_t>(r)] =
          from >= top && from <= bottom ? a[static_cast<std::size_t>(from)] : gen.Line();
    }
    if (pick(3) == 0) {
      auto& row = b[static_cast<std::size_t>(pick(height))];
      row = gen.Mutate(row);
    }
    if (round % 9 == 0) b.resize(static_cast<std::size_t>(height - 3));
    FrameEncoder enc(ColorProfile::TrueColor, height, true);
    VirtualScreen screen(kWidth, height);
    const std::string out = drawBoth(enc, screen, a, b);
    if (out.find("\x1b[r") != std::string::npos) ++scrolled;
    ASSERT_EQ(screen.Cells(), repainted(viewOf(b), height).Cells())
        << "round " << round << "\nbefore:\n"
        << join(a) << "\nafter:\n"
        << join(b);
    ASSERT_TRUE(screen.Unknown().empty()) << screen.Unknown().front();
  }
  EXPECT_GT(scrolled, 75);
}

TEST(FrameEncoderScreen, ALogThatGainedLinesIsMovedNotWrittenAgain) {
  constexpr int height = 12;
  auto frame = [](int first) {
    std::vector<std::string> rows = {"\x1b[1mtitle\x1b[0m"};
    for (int i = 0; i < height - 2; ++i) {
      rows.push_back("│\x1b[2m12:00:0" + std::to_string((first + i) % 10) + "\x1b[0m line " +
                     std::to_string(first + i) + std::string(20, '.') + "│");
    }
    rows.push_back("status");
    return rows;
  };
  std::size_t bytes[2] = {0, 0};
  for (const bool scroll : {false, true}) {
    FrameEncoder enc(ColorProfile::TrueColor, height, scroll);
    VirtualScreen screen(kWidth, height);
    std::string out;
    enc.Encode(viewOf(frame(1)), out);
    screen.Apply(out);
    const int rewritesBefore = screen.Rewrites();
    out.clear();
    enc.Encode(viewOf(frame(3)), out);
    screen.Apply(out);
    bytes[scroll] = out.size();
    EXPECT_EQ(screen.Cells(), repainted(viewOf(frame(3)), height).Cells()) << scroll;
    // Two rows came in; with the scroll region the eight that moved cost
    // nothing.
    if (scroll) {
      EXPECT_EQ(screen.Rewrites(), rewritesBefore) << out;
    }
  }
  EXPECT_LT(bytes[1], bytes[0]);
}

}  // namespace
}  // namespace orvik::tui
