/*
 * Tests how a notification is built and written. NotificationSequence starts with one bell and an
 * OSC 9 string, adds an OSC 777 notify string when asked, and with the tmux flag also repeats the
 * string wrapped for tmux passthrough. NotificationText shows control bytes as visible symbols or
 * U+FFFD, and cuts to kNotificationMaxBytes on character boundaries, shortening the head and
 * keeping the tail whole. WantsOsc777 and InsideTmux read the environment through an EnvLookup
 * that envOf builds from a map. The last test runs a headless program that asks for one
 * notification and checks the renderer got it as one control entry.
 */
#include "tui/notification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tui/program.h"
#include "tui/renderer.h"

namespace orvik::tui {
namespace {

EnvLookup envOf(std::map<std::string, std::string> vars) {
  // The lambda owns the map it was given, so the returned lookup and the c_str pointers it hands
  // out stay valid as long as the lookup does. A name not in the map gives nullptr, as an unset
  // variable would.
  return [vars = std::move(vars)](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

TEST(Notification, SequenceIsOneBellThenOscNine) {
  EXPECT_EQ(NotificationSequence("orvik: train failed (exit 3)", false),
            "\x07\x1b]9;orvik: train failed (exit 3)\x1b\\");
  // With the second argument true, the OSC 777 notify string with the title orvik follows the OSC
  // 9 one, and the bell still appears only once.
  EXPECT_EQ(NotificationSequence("orvik: x stalled", true),
            "\x07\x1b]9;orvik: x stalled\x1b\\\x1b]777;notify;orvik;orvik: x stalled\x1b\\");
}

TEST(Notification, InsideTmuxTheStringsFollowWrapped) {
  EXPECT_EQ(NotificationSequence("orvik: x stalled", false, true),
            "\x07\x1b]9;orvik: x stalled\x1b\\"
            "\x1bPtmux;\x1b\x1b]9;orvik: x stalled\x1b\x1b\\\x1b\\");
  EXPECT_EQ(TmuxPassthrough("\x1b]777;notify;orvik;t\x1b\\"),
            "\x1bPtmux;\x1b\x1b]777;notify;orvik;t\x1b\x1b\\\x1b\\");
  EXPECT_TRUE(InsideTmux(envOf({{"TMUX", "/tmp/tmux-1000/default,1,0"}})));
  // Only the TMUX variable counts; a TERM that names tmux does not.
  EXPECT_FALSE(InsideTmux(envOf({{"TERM", "tmux-256color"}})));
}

TEST(Notification, OscSevenSevenSevenOnlyForTerminalsKnownToTakeIt) {
  struct Case {
    std::map<std::string, std::string> env;
    bool want;
  };
  // Only TERM decides. foot-extra passing shows the match is wider than equality, while
  // TERM_PROGRAM=foot and an empty environment both give false.
  const Case cases[] = {
      {{{"TERM", "foot"}}, true},
      {{{"TERM", "foot-extra"}}, true},
      {{{"TERM", "rxvt-unicode-256color"}}, true},
      {{{"TERM", "xterm-256color"}}, false},
      {{{"TERM", "tmux-256color"}}, false},
      {{{"TERM_PROGRAM", "foot"}}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WantsOsc777(envOf(c.env)), c.want) << (c.env.empty() ? "" : c.env.begin()->second);
  }
}

TEST(Notification, NoControlByteOfTheTextIsEverWritten) {
  struct Case {
    std::string in;
    std::string want;
  };
  // C0 controls and DEL become their Control Pictures symbols. The C1 byte 0x9c, whether UTF-8
  // encoded or bare, becomes U+FFFD.
  const Case cases[] = {
      {"plain name", "plain name"},
      {"a\x07"
       "b",
       "a␇b"},
      {"evil\x1b]0;title\x07", "evil␛]0;title␇"},
      {"st\x1b\\end", "st␛\\end"},
      {"tab\there", "tab␉here"},
      {"del\x7f", "del␡"},
      {"c1 \xc2\x9c st", "c1 \xEF\xBF\xBD st"},    // U+009C, the 8-bit ST
      {"raw \x9c byte", "raw \xEF\xBF\xBD byte"},  // invalid UTF-8
      {"ünïcødé ✓", "ünïcødé ✓"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NotificationText(c.in), c.want) << c.in;
    const std::string seq = NotificationSequence(c.in, true);
    // BEL once, at the start; ESC only where a sequence starts or ends.
    EXPECT_EQ(std::count(seq.begin(), seq.end(), '\x07'), 1) << c.in;
    // The OSC 9 and OSC 777 strings each open with ESC ] and close with ESC \, which makes four.
    // Any ESC left over from the text would raise the count.
    EXPECT_EQ(std::count(seq.begin(), seq.end(), '\x1b'), 4) << c.in;
    for (unsigned char ch : seq) {
      EXPECT_FALSE((ch < 0x20 && ch != 0x07 && ch != 0x1b) || ch == 0x7f) << c.in;
    }
  }
}

TEST(Notification, LongTextIsCutOnACharacterBoundary) {
  std::string name;
  for (int i = 0; i < 200; ++i) name += "é";
  const std::string text = NotificationText(name);
  EXPECT_LE(text.size(), kNotificationMaxBytes);
  // Each é is two bytes, so an odd length would mean a character was cut in half.
  EXPECT_EQ(text.size() % 2, 0u) << "no half character";
}

TEST(Notification, ALongHeadIsShortenedAndTheTailKeptWhole) {
  const std::string tail = " failed (exit 137)";
  struct Case {
    const char* what;
    std::string head;
  };
  std::string mixed = "orvik: long-";
  while (mixed.size() < 400) mixed += "é漢";
  std::string controls = "orvik: ";
  // Each ESC becomes ␛, three bytes, so 200 of them grow to 600 bytes. The cut must therefore be
  // measured on the safe form, not the input.
  for (int i = 0; i < 200; ++i) controls += '\x1b';  // each ESC grows to three bytes
  const Case cases[] = {
      {"two- and three-byte characters", mixed},
      {"controls that grow when made safe", controls},
      {"exactly at the limit",
       "orvik: " + std::string(kNotificationMaxBytes - 7 - tail.size(), 'a')},
  };
  for (const Case& c : cases) {
    const std::string text = NotificationText(c.head, tail);
    EXPECT_LE(text.size(), kNotificationMaxBytes) << c.what;
    ASSERT_GE(text.size(), tail.size()) << c.what;
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << c.what;
    EXPECT_EQ(text.substr(0, 7), "orvik: ") << c.what;
    // Whole characters only: the text is its own safe form.
    EXPECT_EQ(NotificationText(text), text) << c.what;
  }
  // A shortened head ends in an ellipsis placed right before the tail.
  EXPECT_NE(NotificationText(cases[0].head, tail).find("…" + tail), std::string::npos);
  EXPECT_EQ(NotificationText(cases[2].head, tail), cases[2].head + tail) << "fits: nothing cut";
  EXPECT_EQ(NotificationText("orvik: x", " stalled"), "orvik: x stalled");
}

// Asks for one notification, then quits.
struct Notifier {
  using Msg = tui::Msg<>;
  Cmd<Msg> Init() const {
    // The text carries an OSC 2 title string. Quit is batched with the notification so the run
    // ends once it is sent.
    return Cmd<Msg>::Batch({Cmd<Msg>::Notify("orvik: a\x1b]2;x\x07 failed"), Cmd<Msg>::Quit()});
  }
  std::pair<Notifier, Cmd<Msg>> Update(const Msg&) const { return {*this, Cmd<Msg>{}}; }
  tui::View View() const { return {}; }
};

TEST(Notification, TheRuntimeWritesItAsOneControlSequence) {
  RecordingRenderer r;
  ProgramOptions o;
  o.headless = true;
  o.renderer = &r;
  o.inputFd = -1;
  // TERM=foot turns on OSC 777, so the one control entry below holds both strings.
  o.env = envOf({{"TERM", "foot"}});
  ASSERT_TRUE(RunProgram(Notifier{}, o).ok());
  EXPECT_EQ(r.controls,
            (std::vector<std::string>{"\x07\x1b]9;orvik: a␛]2;x␇ failed\x1b\\"
                                      "\x1b]777;notify;orvik;orvik: a␛]2;x␇ failed\x1b\\"}));
}

}  // namespace
}  // namespace orvik::tui
