#include "tui/input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace orvik::tui {
namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;

// A compact text form of decoded events, so that cases read as one line.
std::string describe(const std::vector<InputEvent>& events) {
  std::string out;
  for (const auto& e : events) {
    if (!out.empty()) out += " | ";
    if (const auto* k = std::get_if<KeyMsg>(&e)) {
      out += "key " + k->text;
    } else if (const auto* m = std::get_if<MouseMsg>(&e)) {
      static const char* buttons[] = {"none",      "left",      "middle",     "right", "wheelup",
                                      "wheeldown", "wheelleft", "wheelright", "other"};
      static const char* actions[] = {"press", "release", "motion"};
      out += "mouse " + std::string(actions[static_cast<int>(m->action)]) + " " +
             buttons[static_cast<int>(m->button)] + " " + std::to_string(m->x) + "," +
             std::to_string(m->y);
      if (m->shift) out += " shift";
      if (m->alt) out += " alt";
      if (m->ctrl) out += " ctrl";
    } else if (const auto* c = std::get_if<BackgroundColorMsg>(&e)) {
      out += c->ok ? "bg " + std::to_string(c->r) + "," + std::to_string(c->g) + "," +
                         std::to_string(c->b)
                   : std::string("bg unreadable");
    } else if (const auto* p = std::get_if<PasteMsg>(&e)) {
      std::string text;
      for (char ch : p->text) text += ch == '\x1b' ? std::string("^[") : std::string(1, ch);
      out += "paste \"" + text + "\"";
    }
  }
  return out;
}

std::string decode(std::string_view bytes) {
  InputDecoder d;
  std::vector<InputEvent> out;
  d.Feed(bytes, out);
  return describe(out);
}

struct Case {
  std::string_view bytes;
  const char* want;
};

// Complete inputs: each must decode the same whole, split at any byte, or fed
// byte by byte.
const Case kCases[] = {
    // Typed text and the space bar.
    {"a", "key a"},
    {"Q", "key Q"},
    {"?", "key ?"},
    {" ", "key space"},
    {"ab", "key a | key b"},
    {"\xc3\xa9", "key \xc3\xa9"},                  // é
    {"\xe6\x97\xa5", "key \xe6\x97\xa5"},          // 日
    {"\xf0\x9f\x98\x80", "key \xf0\x9f\x98\x80"},  // emoji
    // C0 controls.
    {"\x01", "key ctrl+a"},
    {"\x03", "key ctrl+c"},
    {"\x1a", "key ctrl+z"},
    {"\x09", "key tab"},
    {"\x0d", "key enter"},
    {"\x7f", "key backspace"},
    {"\x08", "key backspace"},
    {"\0"sv, "key ctrl+@"},
    {"\x1c", "key ctrl+\\"},
    // CSI and SS3 keys.
    {"\x1b[A", "key up"},
    {"\x1b[B", "key down"},
    {"\x1b[C", "key right"},
    {"\x1b[D", "key left"},
    {"\x1b[H", "key home"},
    {"\x1b[F", "key end"},
    {"\x1bOA", "key up"},
    {"\x1bOH", "key home"},
    {"\x1bOP", "key f1"},
    {"\x1bOS", "key f4"},
    {"\x1b[1~", "key home"},
    {"\x1b[2~", "key insert"},
    {"\x1b[3~", "key delete"},
    {"\x1b[4~", "key end"},
    {"\x1b[5~", "key pgup"},
    {"\x1b[6~", "key pgdown"},
    {"\x1b[11~", "key f1"},
    {"\x1b[15~", "key f5"},
    {"\x1b[17~", "key f6"},
    {"\x1b[21~", "key f10"},
    {"\x1b[23~", "key f11"},
    {"\x1b[24~", "key f12"},
    {"\x1b[Z", "key shift+tab"},
    // xterm modifier parameters.
    {"\x1b[1;2A", "key shift+up"},
    {"\x1b[1;3B", "key alt+down"},
    {"\x1b[1;5A", "key ctrl+up"},
    {"\x1b[1;6D", "key ctrl+shift+left"},
    {"\x1b[1;7C", "key ctrl+alt+right"},
    {"\x1b[1;8H", "key ctrl+alt+shift+home"},
    {"\x1b[5;5~", "key ctrl+pgup"},
    {"\x1b[3;2~", "key shift+delete"},
    {"\x1b[1;2P", "key shift+f1"},
    {"\x1b[15;3~", "key alt+f5"},
    // ESC as the alt prefix.
    {"\x1bx", "key alt+x"},
    {"\x1bX", "key alt+X"},
    {"\x1b ", "key alt+space"},
    {"\x1b\x0d", "key alt+enter"},
    {"\x1b\x7f", "key alt+backspace"},
    {"\x1b\x01", "key ctrl+alt+a"},
    {"\x1b\xc3\xa9", "key alt+\xc3\xa9"},
    {"\x1bP", "key alt+P"},
    // Several in one chunk.
    {"a\x1b[Ab\x1bOBc", "key a | key up | key b | key down | key c"},
    // SGR mouse: 1-based coordinates become 0-based.
    {"\x1b[<0;1;1M", "mouse press left 0,0"},
    {"\x1b[<1;10;20M", "mouse press middle 9,19"},
    {"\x1b[<2;3;4M", "mouse press right 2,3"},
    {"\x1b[<0;10;5m", "mouse release left 9,4"},
    {"\x1b[<32;5;6M", "mouse motion left 4,5"},
    {"\x1b[<35;5;6M", "mouse motion none 4,5"},
    {"\x1b[<64;5;6M", "mouse press wheelup 4,5"},
    {"\x1b[<65;5;6M", "mouse press wheeldown 4,5"},
    {"\x1b[<66;5;6M", "mouse press wheelleft 4,5"},
    {"\x1b[<67;5;6M", "mouse press wheelright 4,5"},
    {"\x1b[<4;1;1M", "mouse press left 0,0 shift"},
    {"\x1b[<8;1;1M", "mouse press left 0,0 alt"},
    {"\x1b[<16;1;1M", "mouse press left 0,0 ctrl"},
    {"\x1b[<60;300;200M", "mouse motion left 299,199 shift alt ctrl"},
    {"\x1b[<128;1;1M", "mouse press other 0,0"},
    // Background colour reports, BEL or ST terminated, 1 to 4 digits.
    {"\x1b]11;rgb:ffff/0000/8080\x07", "bg 255,0,128"},
    {"\x1b]11;rgb:ff/00/80\x1b\\", "bg 255,0,128"},
    {"\x1b]11;rgb:f/0/8\x07", "bg 255,0,136"},
    {"\x1b]11;rgb:fff/000/800\x07", "bg 255,0,128"},
    {"\x1b]11;rgb:1e1e/1E1E/2020\x07", "bg 30,30,32"},
    {"\x1b]11;rgba:ffff/ffff/ffff/ffff\x07", "bg 255,255,255"},
    {"\x1b]11;#102030\x07", "bg 16,32,48"},
    {"\x1b]11;rgb:zz/00/00\x07", "bg unreadable"},
    {"\x1b]11;rgb:ff/00\x07", "bg unreadable"},
    {"\x1b]11;rgb:fffff/0/0\x07", "bg unreadable"},
    {"\x1b]11;\x07", "bg unreadable"},
    // Sequences this decoder does not know are swallowed whole.
    {"\x1b[?2026;2$yx", "key x"},
    {"\x1b[>0;276;0cx", "key x"},
    {"\x1b[99~x", "key x"},
    {"\x1b[Ix", "key x"},
    {"\x1b[1;2;3;4Ax", "key x"},
    {"\x1b[<0;1Mx", "key x"},
    {"\x1b[<0;0;1Mx", "key x"},
    {"\x1b]10;rgb:0/0/0\x07x", "key x"},
    {"\x1b]11;rgb:0/0/0\x1b\\x", "bg 0,0,0 | key x"},
    {"\x1bO5x", "key alt+O | key 5 | key x"},
    // A bracketed paste is one message whatever it holds; nothing in it acts
    // as a key or a sequence.
    {"\x1b[200~hello q\x1b[201~x", "paste \"hello q\" | key x"},
    {"\x1b[200~\x03\r\x1b[A\x1b]11;rgb:0/0/0\x07\x1b[201~",
     "paste \"\x03\r^[[A^[]11;rgb:0/0/0\x07\""},
    {"\x1b[200~a\x1b[201b\x1b[20\x1b[201~", "paste \"a^[[201b^[[20\""},
    {"\x1b[200~\x1b\x1b[201~", "paste \"^[\""},
    {"\x1b[200~\x1b[201~q", "paste \"\" | key q"},
    {"\x1b[200~\xe6\x97\xa5\x1b[201~", "paste \"\xe6\x97\xa5\""},
    // An end marker without a start is an unknown key.
    {"\x1b[201~x", "key x"},
    // Broken sequences end where they break; the breaking byte counts.
    {"\x1b[1;\x03", "key ctrl+c"},
    {"\x1b[\x03", "key alt+[ | key ctrl+c"},
    {"\x1b]11;rgb:ff\x03", "key ctrl+c"},
    {"\x1b]11;rgb\x1b[A", "key up"},
    {"\x1b]x", "key alt+] | key x"},
    // Invalid UTF-8 is dropped, and what follows still decodes.
    {"\xff"
     "a",
     "key a"},
    {"\x80"
     "a",
     "key a"},
    {"\xc3(", "key ("},
    {"\xc0\xaf"
     "a",
     "key a"},
    {"\xed\xa0\x80"
     "a",
     "key a"},
    {"\xf4\x90\x80\x80"
     "a",
     "key a"},
    {"\xe6\x97"
     "a",
     "key a"},
    {"\x1b\xff"
     "a",
     "key esc | key a"},
};

TEST(InputDecoderTest, DecodesWholeInput) {
  for (const auto& c : kCases) {
    EXPECT_EQ(decode(c.bytes), c.want) << "bytes: " << ::testing::PrintToString(c.bytes);
  }
}

TEST(InputDecoderTest, SplitReadsGiveTheSameEvents) {
  for (const auto& c : kCases) {
    std::string bytes(c.bytes);
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      InputDecoder d;
      std::vector<InputEvent> out;
      d.Feed(std::string_view(bytes).substr(0, cut), out);
      d.Feed(std::string_view(bytes).substr(cut), out);
      EXPECT_EQ(describe(out), c.want)
          << "bytes: " << ::testing::PrintToString(bytes) << " cut at " << cut;
    }
    InputDecoder d;
    std::vector<InputEvent> out;
    for (char ch : bytes) d.Feed(std::string_view(&ch, 1), out);
    EXPECT_EQ(describe(out), c.want) << "byte by byte: " << ::testing::PrintToString(bytes);
  }
}

TEST(InputDecoderTest, DoubleEscapeIsTheEscapeKeyThenASequence) {
  // ESC ESC: the first was the escape key; the second starts a sequence.
  EXPECT_EQ(decode("\x1b\x1b[A"), "key esc | key up");
}

TEST(InputDecoderTest, OverlongSequencesAreSkippedToTheirEnd) {
  std::string csi = "\x1b[" + std::string(1000, '1') + "Ab";
  EXPECT_EQ(decode(csi), "key b");
  std::string osc = "\x1b]11;" + std::string(5000, 'f') + "\x07z";
  EXPECT_EQ(decode(osc), "key z");
}

struct FlushCase {
  const char* bytes;
  const char* want;  // after Flush
};

TEST(InputDecoderTest, FlushEndsIncompleteSequences) {
  const FlushCase cases[] = {
      {"\x1b", "key esc"},
      {"\x1b[", "key alt+["},
      {"\x1bO", "key alt+O"},
      {"\x1b]", "key alt+]"},
      {"\x1b[1;", ""},
      {"\x1b[<0;1", ""},
      {"\x1b]11;rgb:ff", ""},
      {"\xe6\x97", ""},
      {"a\x1b", "key a | key esc"},
      {"\x1b\x1b", "key esc | key esc"},
      // A paste whose end never came is still a paste, never keys.
      {"\x1b[200~abq", "paste \"abq\""},
      {"\x1b[200~ab\x1b[20", "paste \"ab^[[20\""},
  };
  for (const auto& c : cases) {
    InputDecoder d;
    std::vector<InputEvent> out;
    d.Feed(c.bytes, out);
    EXPECT_TRUE(d.Pending()) << ::testing::PrintToString(c.bytes);
    d.Flush(out);
    EXPECT_FALSE(d.Pending());
    EXPECT_EQ(describe(out), c.want) << ::testing::PrintToString(c.bytes);
    // The decoder is back in its ground state.
    out.clear();
    d.Feed("\x1b[Bz", out);
    EXPECT_EQ(describe(out), "key down | key z");
  }
}

TEST(InputDecoderTest, FlushDeadlineCountsFromTheSequenceStart) {
  InputDecoder d;
  std::vector<InputEvent> out;
  const InputDecoder::Clock::time_point t0{std::chrono::seconds(100)};
  EXPECT_FALSE(d.FlushDeadline().has_value());
  d.Feed("\x1b", out, t0);
  ASSERT_TRUE(d.FlushDeadline().has_value());
  EXPECT_EQ(*d.FlushDeadline(), t0 + InputDecoder::kEscapeTimeout);
  // More bytes of the same sequence do not push the deadline back.
  d.Feed("[1", out, t0 + 30ms);
  EXPECT_EQ(*d.FlushDeadline(), t0 + InputDecoder::kEscapeTimeout);
  d.Feed("A", out, t0 + 40ms);
  EXPECT_FALSE(d.FlushDeadline().has_value());
  // A string report gets the longer wait.
  d.Feed("\x1b]11;rgb:", out, t0 + 1s);
  EXPECT_EQ(*d.FlushDeadline(), t0 + 1s + InputDecoder::kStringTimeout);
  EXPECT_EQ(describe(out), "key up");
}

TEST(InputDecoderTest, PasteWaitsForSilenceAndKeepsItsLimit) {
  InputDecoder d;
  std::vector<InputEvent> out;
  const InputDecoder::Clock::time_point t0{std::chrono::seconds(100)};
  d.Feed("\x1b[200~abc", out, t0);
  EXPECT_EQ(*d.FlushDeadline(), t0 + InputDecoder::kPasteTimeout);
  // A long paste arrives in many reads: each one pushes the deadline on, so
  // its later part is never cut off and typed as keys.
  d.Feed("def", out, t0 + 400ms);
  EXPECT_EQ(*d.FlushDeadline(), t0 + 400ms + InputDecoder::kPasteTimeout);
  d.Feed(std::string(InputDecoder::kMaxPaste, 'q') + "\x1b[201~x", out, t0 + 800ms);
  ASSERT_EQ(out.size(), 2u);
  const auto* p = std::get_if<PasteMsg>(&out[0]);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->text.size(), InputDecoder::kMaxPaste);
  EXPECT_EQ(p->text.substr(0, 7), "abcdefq");
  EXPECT_EQ(describe({out[1]}), "key x");
  EXPECT_FALSE(d.Pending());
}

TEST(InputDecoderTest, GarbageNeverStallsTheDecoder) {
  // Random bytes biased towards the ones that open and continue sequences,
  // fed in random chunks: every event is well formed, and once the
  // incomplete tail is flushed a plain key decodes as usual.
  std::mt19937 rng(7);
  const std::string alphabet = "\x1b[]O<;0123456789ABM~m\x07\\rgb:/\xc3\xa9\xe6\x97\xff\x80 a";
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    std::size_t len = rng() % 400;
    for (std::size_t i = 0; i < len; ++i) bytes.push_back(alphabet[rng() % alphabet.size()]);
    InputDecoder d;
    std::vector<InputEvent> out;
    for (std::size_t pos = 0; pos < bytes.size();) {
      std::size_t n = 1 + rng() % 16;
      d.Feed(std::string_view(bytes).substr(pos, n), out);
      pos += n;
    }
    d.Flush(out);
    for (const auto& e : out) {
      if (const auto* k = std::get_if<KeyMsg>(&e)) {
        EXPECT_FALSE(k->text.empty());
      } else if (const auto* m = std::get_if<MouseMsg>(&e)) {
        EXPECT_TRUE(m->x >= 0 && m->y >= 0);
      }
    }
    out.clear();
    d.Feed("\x1b[Bz", out);
    EXPECT_EQ(describe(out), "key down | key z") << ::testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace orvik::tui
