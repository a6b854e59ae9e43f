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

VirtualScreen repainted(const View& v) {
  FrameEncoder fresh(ColorProfile::TrueColor, kHeight);
  std::string out;
  fresh.Encode(v, out);
  VirtualScreen screen(kWidth, kHeight);
  screen.Apply(out);
  return screen;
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
    std::string out;
    enc.Encode(viewOf(a), out);
    screen.Apply(out);
    out.clear();
    enc.Encode(viewOf(b), out);
    screen.Apply(out);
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

}  // namespace
}  // namespace orvik::tui
