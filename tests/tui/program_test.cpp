/*
 * Tests the runtime loop through RunProgram in headless mode, with a RecordingRenderer that keeps
 * each drawn view and control string. Input comes from a pipe, a temporary file or a pty. Recorder
 * follows one Scenario: its Init issues commands, its Update logs each message and decides when to
 * quit, and RunProgram's result holds the final model for the checks. Typist covers typed text,
 * which reaches the model as runs only while TakesTypedText returns true. The last test checks the
 * refusal when input or output is not a terminal.
 */
#include "tui/program.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tui/renderer.h"

namespace orvik::tui {
namespace {

using namespace std::chrono_literals;

struct Ping {
  // Ping and Tock are the model's own messages; n says which command sent them, and -1 marks the
  // safety timer.
  int n = 0;
};
struct Tock {
  int n = 0;
};

enum class Scenario { Commands, Keys, ManyTasks, TaskQuits, Throws, Timers, Idle };

// A model whose Init and Update follow one scenario and log every message.
// Each scenario ends by quitting; a safety timer quits after a minute so
// that a broken loop fails the test instead of hanging it.
struct Recorder {
  using Msg = tui::Msg<Ping, Tock>;
  using Cmd = tui::Cmd<Msg>;

  Scenario scenario = Scenario::Commands;
  // The Keys scenario quits once this many "key" lines are logged.
  int expectedKeys = 0;
  std::vector<std::string> log;
  // A set, so duplicate Ping numbers count once toward ManyTasks' twenty.
  std::set<int> pings;
  // Set only when the safety Tock arrives, so a test that checks it false knows the scenario ended
  // on its own.
  bool timedOut = false;

  static Cmd safety() {
    return Cmd::Tick(60s, [](auto) { return Msg(Tock{-1}); });
  }

  Cmd Init() const {
    switch (scenario) {
      case Scenario::Commands:
        return Cmd::Batch({Cmd::Task([] { return Msg(Ping{1}); }),
                           Cmd::Tick(10ms, [](auto) { return Msg(Tock{1}); }),
                           Cmd::RequestBackgroundColor(), safety()});
      // Twenty tasks, each answering with its own index; Update quits once all twenty distinct
      // pings have arrived.
      case Scenario::ManyTasks: {
        std::vector<Cmd> cmds;
        for (int i = 0; i < 20; ++i) cmds.push_back(Cmd::Task([i] { return Msg(Ping{i}); }));
        cmds.push_back(safety());
        return Cmd::Batch(std::move(cmds));
      }
      case Scenario::TaskQuits:
        return Cmd::Batch({Cmd::Task([] { return Msg(QuitMsg{}); }), safety()});
      case Scenario::Timers:
        // Started out of deadline order (30, 10 and 20 ms) so the log shows whether delivery
        // follows the deadlines.
        return Cmd::Batch({Cmd::Tick(30ms, [](auto) { return Msg(Tock{2}); }),
                           Cmd::Tick(10ms, [](auto) { return Msg(Tock{1}); }),
                           Cmd::Tick(20ms, [](auto) { return Msg(Ping{9}); }), safety()});
      case Scenario::Idle:
        // The second timer starts from the first one's message, so the two
        // always land in rounds of their own.
        return Cmd::Batch({Cmd::Tick(30ms, [](auto) { return Msg(Tock{1}); }), safety()});
      // Keys and Throws rely on input alone: Keys quits on its key count, and Throws throws on the
      // first key.
      default:
        return safety();
    }
  }

  std::pair<Recorder, Cmd> Update(const Msg& msg) const {
    Recorder next = *this;
    Cmd cmd;
    if (const auto* s = std::get_if<WindowSizeMsg>(&msg)) {
      next.log.push_back("size " + std::to_string(s->width) + "x" + std::to_string(s->height));
    } else if (const auto* p = std::get_if<ColorProfileMsg>(&msg)) {
      next.log.push_back("profile " + std::string(ColorProfileName(p->profile)));
    } else if (const auto* k = std::get_if<KeyMsg>(&msg)) {
      next.log.push_back("key " + k->text);
      if (scenario == Scenario::Throws) throw std::runtime_error("boom");
      // Counts key lines including the one just pushed. With expectedKeys 4, the fourth key
      // returns Quit.
      int keys = static_cast<int>(std::count_if(next.log.begin(), next.log.end(),
                                                [](auto& l) { return l.rfind("key ", 0) == 0; }));
      if (keys == expectedKeys) cmd = Cmd::Quit();
    } else if (const auto* m = std::get_if<MouseMsg>(&msg)) {
      next.log.push_back("mouse " + std::to_string(m->x) + "," + std::to_string(m->y));
    } else if (const auto* b = std::get_if<BackgroundColorMsg>(&msg)) {
      next.log.push_back("bg " + std::to_string(b->r));
    } else if (const auto* p = std::get_if<Ping>(&msg)) {
      next.log.push_back("ping " + std::to_string(p->n));
      next.pings.insert(p->n);
    } else if (const auto* t = std::get_if<Tock>(&msg)) {
      next.log.push_back("tock " + std::to_string(t->n));
      if (t->n < 0) {
        next.timedOut = true;
        cmd = Cmd::Quit();
      } else if (scenario == Scenario::Idle && t->n == 1) {
        cmd = Cmd::Tick(30ms, [](auto) { return Msg(Tock{2}); });
      }
    }
    bool done = false;
    switch (scenario) {
      case Scenario::Commands:
        // Commands needs both the task's ping and the 10 ms tock; the background colour reply is
        // not waited for.
        done = next.pings.count(1) && std::count(next.log.begin(), next.log.end(), "tock 1");
        break;
      case Scenario::ManyTasks:
        done = next.pings.size() == 20;
        break;
      case Scenario::Timers:
      case Scenario::Idle:
        done = std::count(next.log.begin(), next.log.end(), "tock 2") > 0;
        break;
      default:
        break;
    }
    // A finished scenario always ends in Quit, overriding any command chosen above.
    if (done) cmd = Cmd::Quit();
    return {std::move(next), std::move(cmd)};
  }

  tui::View View() const {
    tui::View v;
    // The count makes each drawn view tell how many messages had been applied when it was drawn.
    v.content = "messages: " + std::to_string(log.size());
    v.altScreen = true;
    return v;
  }
};

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    // If pipe fails, both ends stay -1; Send's assertion then fails instead of writing to a random
    // descriptor.
    if (pipe(fds) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  // Only ends still open are closed, so a test that closes one end itself must set it to -1.
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
  void Send(std::string_view bytes) const {
    ASSERT_EQ(::write(write, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
};

// Fixed size and profile make the first two log entries predictable: size 100x30, then profile
// ansi256.
ProgramOptions headless(RecordingRenderer& r, int inputFd = -1) {
  ProgramOptions o;
  o.headless = true;
  o.renderer = &r;
  o.inputFd = inputFd;
  o.width = 100;
  o.height = 30;
  o.colorProfile = ColorProfile::Ansi256;
  return o;
}

TEST(ProgramTest, RunsCommandsAndStartsWithSizeAndProfile) {
  RecordingRenderer r;
  auto result = RunProgram(Recorder{}, headless(r));
  ASSERT_TRUE(result.ok()) << result.error().message();
  const auto& log = result->log;
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "size 100x30");
  EXPECT_EQ(log[1], "profile ansi256");
  EXPECT_NE(std::find(log.begin(), log.end(), "ping 1"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "tock 1"), log.end());
  EXPECT_FALSE(result->timedOut);
  // The only control string is the OSC 11 query issued by RequestBackgroundColor.
  EXPECT_EQ(r.controls, std::vector<std::string>{"\x1b]11;?\x07"});
  ASSERT_FALSE(r.views.empty());
  EXPECT_TRUE(r.views.back().altScreen);
}

TEST(ProgramTest, KeysMouseAndColourReportReachUpdate) {
  RecordingRenderer r;
  Pipe in;
  // The bytes are a, space, the up arrow, an SGR mouse press at column 3 and row 4 (logged
  // zero-based as 2,3), an OSC 11 reply whose red 8080 is logged as 128, and 0x03 for ctrl+c. That
  // makes four keys, matching expectedKeys.
  in.Send("a \x1b[A\x1b[<0;3;4M\x1b]11;rgb:8080/0/0\x07\x03");
  Recorder m;
  m.scenario = Scenario::Keys;
  m.expectedKeys = 4;
  auto result = RunProgram(m, headless(r, in.read));
  ASSERT_TRUE(result.ok()) << result.error().message();
  // Skips the size and profile entries that always come first.
  std::vector<std::string> events(result->log.begin() + 2, result->log.end());
  EXPECT_EQ(events, (std::vector<std::string>{"key a", "key space", "key up", "mouse 2,3", "bg 128",
                                              "key ctrl+c"}));
}

TEST(ProgramTest, LoneEscapeIsDeliveredAfterItsTimeout) {
  RecordingRenderer r;
  Pipe in;
  // A lone ESC could start a sequence, so it only becomes "key esc", the second key, once its
  // timeout passes.
  in.Send("x\x1b");
  Recorder m;
  m.scenario = Scenario::Keys;
  m.expectedKeys = 2;
  auto result = RunProgram(m, headless(r, in.read));
  ASSERT_TRUE(result.ok());
  EXPECT_FALSE(result->timedOut);
  EXPECT_EQ(result->log.back(), "key esc");
}

TEST(ProgramTest, ManyTasksShareTheSmallPool) {
  RecordingRenderer r;
  Recorder m;
  m.scenario = Scenario::ManyTasks;
  ProgramOptions o = headless(r);
  // Two workers for twenty tasks, so tasks must queue and still all deliver.
  o.workers = 2;
  auto result = RunProgram(m, o);
  ASSERT_TRUE(result.ok());
  EXPECT_FALSE(result->timedOut);
  EXPECT_EQ(result->pings.size(), 20u);
}

TEST(ProgramTest, TimersFireInDeadlineOrder) {
  RecordingRenderer r;
  Recorder m;
  m.scenario = Scenario::Timers;
  auto result = RunProgram(m, headless(r));
  ASSERT_TRUE(result.ok());
  std::vector<std::string> events(result->log.begin() + 2, result->log.end());
  EXPECT_EQ(events, (std::vector<std::string>{"tock 1", "ping 9", "tock 2"}));
}

TEST(ProgramTest, QuitMessageFromATaskEndsTheLoop) {
  RecordingRenderer r;
  Recorder m;
  m.scenario = Scenario::TaskQuits;
  auto result = RunProgram(m, headless(r));
  ASSERT_TRUE(result.ok());
  EXPECT_FALSE(result->timedOut);
}

TEST(ProgramTest, ExceptionFromUpdateBecomesAnError) {
  RecordingRenderer r;
  Pipe in;
  in.Send("k");
  Recorder m;
  m.scenario = Scenario::Throws;
  auto result = RunProgram(m, headless(r, in.read));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "program failed: boom");
}

TEST(ProgramTest, FramesAreLimitedByTheFrameInterval) {
  // With an interval longer than the run only the first frame is drawn,
  // however many messages arrive after it.
  RecordingRenderer r;
  Recorder m;
  m.scenario = Scenario::ManyTasks;
  ProgramOptions o = headless(r);
  // With the interval longer than the run, only the first frame may be drawn.
  o.frameInterval = std::chrono::hours(1);
  auto result = RunProgram(m, o);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(r.views.size(), 1u);
}

TEST(ProgramTest, DrawsOnlyAfterUpdates) {
  // Two timers one after the other and no frame limit: the first frame, one
  // more after the first timer; the second quits. Waiting in between draws
  // nothing.
  RecordingRenderer r;
  Recorder m;
  m.scenario = Scenario::Idle;
  ProgramOptions o = headless(r);
  // A zero interval removes the frame limit, so frame count depends only on updates.
  o.frameInterval = std::chrono::nanoseconds(0);
  auto result = RunProgram(m, o);
  ASSERT_TRUE(result.ok());
  EXPECT_FALSE(result->timedOut);
  ASSERT_EQ(r.views.size(), 2u);
  // Two messages (size and profile) before the first frame; the first tock makes three. The second
  // tock quits, so no third frame is drawn.
  EXPECT_EQ(r.views[0].content, "messages: 2");
  EXPECT_EQ(r.views[1].content, "messages: 3");
}

// Logs typed runs and keys; takes typed text until "tab" toggles it; quits
// on ctrl+c. Its view shows how many characters it was typed.
struct Typist {
  using Msg = tui::Msg<>;
  using Cmd = tui::Cmd<Msg>;

  bool takesText = true;
  std::size_t typed = 0;
  std::vector<std::string> log;

  Cmd Init() const { return Cmd{}; }
  // Asked before each run. In the tab case below, after tab turns it off, c and d arrive as keys.
  bool TakesTypedText() const { return takesText; }

  std::pair<Typist, Cmd> Update(const Msg& msg) const {
    Typist next = *this;
    if (const auto* t = std::get_if<TypedTextMsg>(&msg)) {
      next.typed += t->text.size();
      // Runs of 64 bytes or more are logged as one short line, which keeps the megabyte test's log
      // small.
      next.log.push_back(t->text.size() < 64 ? "typed " + t->text : "typed run");
    } else if (const auto* k = std::get_if<KeyMsg>(&msg)) {
      next.log.push_back("key " + k->text);
      if (k->text == "tab") next.takesText = !takesText;
      if (k->text == "ctrl+c") return {std::move(next), Cmd::Quit()};
    }
    return {std::move(next), Cmd{}};
  }

  tui::View View() const { return tui::View{"typed " + std::to_string(typed)}; }
};

TEST(ProgramTest, TypedRunsArriveAsOneMessageWhileTheModelTakesThem) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"runs end at named keys",
       "abc d\x1b[Aéf\x03",
       {"typed abc d", "key up", "typed éf", "key ctrl+c"}},
      {"asked again before each run",
       "ab\tcd\tef\x03",
       {"typed ab", "key tab", "key c", "key d", "key tab", "typed ef", "key ctrl+c"}},
      {"modified keys type nothing",
       "a\x1bxb\x01\x03",
       {"typed a", "key alt+x", "typed b", "key ctrl+a", "key ctrl+c"}},
  };
  for (const Case& c : cases) {
    RecordingRenderer r;
    Pipe in;
    in.Send(c.input);
    auto result = RunProgram(Typist{}, headless(r, in.read));
    ASSERT_TRUE(result.ok()) << c.name;
    EXPECT_EQ(result->log, c.log) << c.name;
  }
}

TEST(ProgramTest, InputThatHasArrivedIsAppliedBeforeTheNextFrame) {
  // A megabyte typed ahead of ctrl+c: with no frame limit, a frame between
  // two reads would show part of it. The file is never "waiting" empty, so
  // the loop reads it to its end in slices.
  char path[] = "/tmp/orvik-typed-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The file is unlinked at once, so it disappears from the directory while the open descriptor
  // still reads it.
  unlink(path);
  const std::string text(1 << 20, 'x');
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ASSERT_EQ(write(fd, "\x03", 1), 1);
  // Rewinds so the program reads from the first byte written.
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
  RecordingRenderer r;
  ProgramOptions o = headless(r, fd);
  o.frameInterval = std::chrono::nanoseconds(0);
  auto result = RunProgram(Typist{}, o);
  close(fd);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->typed, text.size());
  EXPECT_EQ(result->log.back(), "key ctrl+c");
  // A slice of reads is one message, not a key per byte.
  EXPECT_LE(result->log.size(), 1 + text.size() / Session::kMaxReadPerWait + 2);
  // Every frame shows zero typed characters: no frame was drawn between slices of the arriving
  // input.
  for (const View& v : r.views) EXPECT_EQ(v.content, "typed 0");
}

TEST(ProgramTest, RefusesWithoutATerminal) {
  Pipe in, out;
  ProgramOptions o;
  o.inputFd = in.read;
  o.outputFd = out.write;
  // A pipe is not a terminal, and input is checked first.
  auto result = RunProgram(Recorder{}, o);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "standard input is not a terminal");

  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // A pty slave passes the input check, leaving the pipe output to fail.
  o.inputFd = slave;
  result = RunProgram(Recorder{}, o);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "standard output is not a terminal");
  close(master);
  close(slave);
  // Nothing was written: the refusal touches nothing.
  close(out.write);
  out.write = -1;
  char buf[16];
  EXPECT_EQ(read(out.read, buf, sizeof buf), 0);
}

}  // namespace
}  // namespace orvik::tui
