// Follow mode of the log pane, driven through Update as the runtime does.

#include "monitor/model/log_follow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "monitor/model/layout.h"
#include "monitor/model/model_builders.h"
#include "monitor/model/update.h"

namespace orvik::monitor {
namespace {

using modeltest::as;
using modeltest::childOfKind;
using modeltest::jobsNamed;
using modeltest::modelWith;
using modeltest::runCmd;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Lines = std::vector<std::string>;

// The message of the read among the commands, if any.
template <class T>
std::optional<T> readIn(const Cmd& c) {
  // Finds the Task among the commands Update returned and runs it as the runtime would. The result
  // counts only if it is a T, which tells a tail read apart from a follow read.
  std::optional<Cmd> task = childOfKind(c, Cmd::Kind::Task);
  if (!task) return std::nullopt;
  std::optional<Msg> msg = runCmd(*task);
  if (const auto* read = as<T>(msg)) return *read;
  return std::nullopt;
}
std::optional<logFollowMsg> followRead(const Cmd& c) {
  return readIn<logFollowMsg>(c);
}

// Feeds one key press through Update and keeps both the new model and the commands it asked for.
std::pair<Model, Cmd> key(Model m, const std::string& k) {
  return Update(std::move(m), Msg(tui::KeyMsg{k}));
}

// A refresh pass for generation gen with an otherwise empty result. The tests below expect a pass
// whose gen differs from the model's to be ignored.
Msg pass(std::int64_t gen) {
  RefreshResult r;
  r.Mode = "sqlite";
  return Msg(refreshMsg{gen, std::move(r)});
}

// What one read of both logs found.
struct Read {
  // Every field defaults to empty or LogChange::none, so a case lists only what it needs. The
  // partial strings are each stream's unfinished last line.
  Read(Lines o = {}, Lines e = {}, std::string po = "", std::string pe = "",
       LogChange oc = LogChange::none, LogChange ec = LogChange::none)
      : out(std::move(o)),
        err(std::move(e)),
        partialOut(std::move(po)),
        partialErr(std::move(pe)),
        outChange(oc),
        errChange(ec) {}
  Lines out;
  Lines err;
  std::string partialOut;
  std::string partialErr;
  LogChange outChange;
  LogChange errChange;
};

// The answer to the read the model asks for now: its cursors advance by one
// per read, so a second answer to the same cursors is recognisably stale.
Msg answer(const Model& m, const Read& r) {
  // When the selection has moved off the followed job, the answer carries empty cursors, which
  // stands for a first read of the newly selected job.
  const bool same = m.follow.job == m.selectedJobID();
  logFollowMsg msg{m.gen,
                   m.selectedJobID(),
                   same ? m.follow.out : LogCursor{},
                   same ? m.follow.err : LogCursor{},
                   {}};
  // Each chunk's next cursor is the starting one, marked started and present, with its offset
  // raised by one. An offset of 0 becomes 1, so replaying an answer after the first one was
  // applied starts from a cursor the model has already passed.
  auto chunk = [](const LogCursor& from, const Lines& lines, const std::string& partial,
                  LogChange change) {
    LogChunk c;
    c.Lines = lines;
    c.Partial = partial;
    c.Change = change;
    c.Next = from;
    c.Next.started = c.Next.present = true;
    c.Next.offset += 1;
    return c;
  };
  msg.Logs.Out = chunk(msg.FromOut, r.out, r.partialOut, r.outChange);
  msg.Logs.Err = chunk(msg.FromErr, r.err, r.partialErr, r.errChange);
  return Msg(std::move(msg));
}

// Answers the read in flight with r, the way the runtime delivers it.
Model deliver(Model m, const Read& r) {
  // The commands Update returns here are discarded, so tests send a pass afterwards when they need
  // the next read.
  Msg msg = answer(m, r);
  return Update(std::move(m), std::move(msg)).first;
}

// The pane's lines as drawn: stream mark and text.
Lines pane(const Model& m) {
  Lines out;
  for (std::size_t i = 0; i < logPaneCount(m); ++i) {
    const LogPaneLine l = logPaneLine(m, i);
    // Notice lines get " (notice)" appended, so expectations can tell them apart from log text
    // that reads the same.
    out.push_back(std::string(l.mark) + std::string(l.text) + (l.notice ? " (notice)" : ""));
  }
  return out;
}

// Three jobs on a 120x40 terminal, the log pane open on job b with its
// tail answered, following with no read answered yet.
Model following() {
  Model m = modelWith(jobsNamed({"a", "b", "c"}));
  m.width = 120;
  m.height = 40;
  m.ready = true;
  m.selected = 1;
  m.gen = 4;
  // "l" opens the log pane on b and must issue a tail read. That read is answered with gen 4
  // before "f" is pressed, so following starts from a shown tail with exactly one read in flight.
  auto [opened, read] = key(std::move(m), "l");
  EXPECT_TRUE(readIn<logTailMsg>(read));
  Model answered =
      Update(std::move(opened), Msg(logTailMsg{4, "b", {"step 1"}, std::nullopt})).first;
  auto [on, first] = key(std::move(answered), "f");
  EXPECT_TRUE(on.follow.on);
  EXPECT_TRUE(followRead(first)) << "turning following on reads at once";
  EXPECT_EQ(on.follow.reads, 1);
  return on;
}

// Rows of the lower pane that hold lines: its height less two.
int paneRows(const Model& m) {
  return computeLayout(m).lower.h - 2;
}

TEST(Follow, ReadsShowInTheOrderTheyArrivedEachMarkedWithItsStream) {
  struct Case {
    const char* name;
    std::vector<Read> reads;
    Lines want;
  };
  const Case cases[] = {
      {"both streams, read after read",
       {{{"o1", "o2"}, {"e1"}}, {{"o3"}, {"e2", "e3"}}, {{"o4"}, {}}},
       {"[stdout] o1", "[stdout] o2", "[stderr] e1", "[stdout] o3", "[stderr] e2", "[stderr] e3",
        "[stdout] o4"}},
      {"stdout only", {{{"o1"}, {}}, {{"o2"}, {}}}, {"[stdout] o1", "[stdout] o2"}},
      {"stderr only", {{{}, {"e1"}}, {{}, {"e2"}}}, {"[stderr] e1", "[stderr] e2"}},
      {"both empty", {{}, {}}, {}},
      {"stdout truncated between reads",
       {{{"o1"}, {"e1"}}, {{"fresh"}, {"e2"}, "", "", LogChange::truncated}},
       {"[stdout] o1", "[stderr] e1", "[stdout] log truncated (notice)", "[stdout] fresh",
        "[stderr] e2"}},
      {"stderr replaced, then removed",
       {{{"o1"}, {"e1"}, "", "", LogChange::none, LogChange::replaced},
        {{}, {}, "", "", LogChange::none, LogChange::removed}},
       {"[stdout] o1", "[stderr] log replaced (notice)", "[stderr] e1",
        "[stderr] log removed (notice)"}},
      {"unfinished lines stay last, newest state only",
       {{{"o1"}, {}, "", "bar 10%"}, {{"o2"}, {}, "half", "bar 60%"}},
       {"[stdout] o1", "[stdout] o2", "[stdout] half", "[stderr] bar 60%"}},
  };
  // Within one read, stdout lines come before stderr lines, and reads appear in arrival order. A
  // truncated, replaced or removed change puts a notice on that stream ahead of the read's lines.
  // Unfinished lines are drawn after all complete ones, and a newer partial replaces the older
  // one, so "bar 10%" never shows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = following();
    for (const Read& r : c.reads) {
      m = deliver(std::move(m), r);
      // The next pass asks for the next read.
      auto [next, cmd] = Update(std::move(m), pass(4));
      EXPECT_TRUE(followRead(cmd));
      m = std::move(next);
    }
    EXPECT_THAT(pane(m), ElementsAreArray(c.want));
    // After the reads, the pane has stopped loading and still belongs to job b.
    EXPECT_FALSE(m.logLoading);
    EXPECT_EQ(m.logTailJob, "b");
  }
}

// Turning follow off drops the followed lines and asks for a fresh tail. Until that answer
// arrives, the pane shows the tail read before follow began.
TEST(Follow, WithoutFollowThePaneKeepsTheTailAsRead) {
  Model m = following();
  m = deliver(std::move(m), {{"o1"}, {"e1"}});
  auto [off, cmd] = key(std::move(m), "f");
  EXPECT_FALSE(off.follow.on);
  EXPECT_TRUE(off.follow.lines.empty()) << "the scrollback is let go";
  std::optional<logTailMsg> tail = readIn<logTailMsg>(cmd);
  ASSERT_TRUE(tail) << "the pane reads its tail once more";
  EXPECT_THAT(pane(off), ElementsAre("step 1"));
}

// Both answers are built from the same cursors. The first moves the model's cursors on by one, so
// the second starts where the model no longer is and must leave only one line in the pane.
TEST(Follow, AnAnswerToCursorsTheModelMovedPastIsDropped) {
  Model m = following();
  Msg first = answer(m, {{"o1"}, {}});
  Msg again = answer(m, {{"o1"}, {}});
  m = Update(std::move(m), std::move(first)).first;
  m = Update(std::move(m), std::move(again)).first;
  EXPECT_THAT(pane(m), ElementsAre("[stdout] o1"));
}

// A pass may start a read only when none is in flight. A second pass sets due instead, and a pass
// of an older generation is ignored. The answer to the in-flight read then sends the held-back
// read at once, leaving one read in flight and due cleared.
TEST(Follow, EveryAppliedPassReadsAgainWithAtMostOneReadInFlight) {
  Model m = deliver(following(), {{"o1"}, {}});
  auto [first, cmd1] = Update(std::move(m), pass(4));
  EXPECT_TRUE(childOfKind(cmd1, Cmd::Kind::Tick)) << "the refresh chain goes on";
  std::optional<logFollowMsg> read = followRead(cmd1);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Gen, 4);
  EXPECT_EQ(read->JobID, "b");
  EXPECT_EQ(read->FromOut, first.follow.out) << "from where the last read ended";

  auto [second, cmd2] = Update(std::move(first), pass(4));
  EXPECT_FALSE(followRead(cmd2)) << "the first read has not been answered";
  EXPECT_TRUE(second.follow.due);
  auto [stale, cmd3] = Update(std::move(second), pass(3));
  EXPECT_FALSE(followRead(cmd3)) << "a dropped pass reads nothing";

  Msg reply = answer(stale, {{"o2"}, {}});
  auto [third, cmd4] = Update(std::move(stale), std::move(reply));
  EXPECT_TRUE(followRead(cmd4)) << "the held-back read goes out with the answer";
  EXPECT_EQ(third.follow.reads, 1);
  EXPECT_FALSE(third.follow.due);
}

// Moving the selection while b's read is in flight clears the lines but cannot start c's read yet.
// The late answer still names b, so its lines are discarded. The read sent after it goes to c with
// an empty cursor.
TEST(Follow, ANewSelectionFollowsTheNewJobFromItsTail) {
  auto [m, pending] = Update(deliver(following(), {{"o1"}, {}}), pass(4));
  ASSERT_TRUE(followRead(pending));
  Msg late = answer(m, {{"late"}, {}});
  auto [moved, cmd] = key(std::move(m), "down");
  ASSERT_EQ(moved.selectedJobID(), "c");
  EXPECT_TRUE(moved.follow.lines.empty());
  EXPECT_FALSE(followRead(cmd)) << "b's read is still in flight";

  auto [after, reread] = Update(std::move(moved), std::move(late));
  EXPECT_TRUE(after.follow.lines.empty()) << "b's late lines are not c's";
  std::optional<logFollowMsg> next = followRead(reread);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->JobID, "c");
  EXPECT_EQ(next->FromOut, LogCursor{}) << "c is read from its tail";
}

TEST(Follow, PausesOnlyWhenTheViewMovedAndResumesAtTheNewestLine) {
  // Two lines in a pane of many rows: nothing can scroll.
  Model small = deliver(following(), {{"o1"}, {"e1"}});
  small.focus = focus::focusLower;
  for (int i = 0; i < 5; ++i) small = key(std::move(small), "up").first;
  EXPECT_EQ(small.lowerScroll, 0);
  EXPECT_FALSE(followPaused(small));
  small = deliver(std::move(small), {{"o2"}, {}});
  EXPECT_EQ(pane(small).back(), "[stdout] o2");

  // More lines than rows: up moves the view, and pauses.
  Model m = following();
  const int rows = paneRows(m);
  Lines many;
  for (int i = 0; i < rows + 3; ++i) many.push_back("l" + std::to_string(i));
  m = deliver(std::move(m), {many, {}});
  m.focus = focus::focusLower;
  // rows+3 lines leave exactly three lines above the view, so ten presses of "up" stop at 3.
  for (int i = 0; i < 10; ++i) m = key(std::move(m), "up").first;
  EXPECT_EQ(m.lowerScroll, 3) << "no further than the oldest line";
  EXPECT_TRUE(followPaused(m));

  // New lines while paused leave the view on the same lines.
  m = deliver(std::move(m), {{"new1", "new2"}, {}});
  // Two new lines arrive below the view, and raising the scroll from 3 to 5 keeps the same lines
  // on screen.
  EXPECT_EQ(m.lowerScroll, 5);
  EXPECT_TRUE(followPaused(m));

  // Four presses bring the scroll from 5 to 1, and follow stays paused; the fifth press reaches 0
  // and follow resumes.
  for (int i = 0; i < 4; ++i) m = key(std::move(m), "down").first;
  EXPECT_TRUE(followPaused(m));
  m = key(std::move(m), "down").first;
  EXPECT_EQ(m.lowerScroll, 0);
  EXPECT_FALSE(followPaused(m)) << "the newest line shows again";
}

TEST(Follow, TheScrollbackKeepsTheNewestLinesWithinItsBounds) {
  Model m = following();
  Lines batch(1000, "x");
  // Eleven reads of 1000 lines make 11000 lines, so the oldest must be trimmed, leaving exactly
  // followLineLimit lines with the newest last.
  for (int i = 0; i < 11; ++i) {
    batch.back() = "last of " + std::to_string(i);
    m = deliver(std::move(m), {batch, {}});
    m = Update(std::move(m), pass(4)).first;
  }
  EXPECT_EQ(m.follow.lines.size(), followLineLimit);
  EXPECT_EQ(m.follow.lines.back().text, "last of 10");

  Model wide = following();
  // With lines of 1 MiB each, twelve reads must stop the byte total at exactly followByteLimit
  // while holding only whole lines.
  const std::string big(1 << 20, 'y');
  for (int i = 0; i < 12; ++i) {
    wide = deliver(std::move(wide), {{big}, {}});
    wide = Update(std::move(wide), pass(4)).first;
  }
  EXPECT_EQ(wide.follow.bytes, followByteLimit);
  EXPECT_EQ(wide.follow.lines.size(), followByteLimit / big.size());
}

TEST(Follow, ClosingThePaneOrTurningFollowOffStopsTheReads) {
  // Each of these keys ends following: "l" closes the log pane, "e" and "s" switch the lower pane,
  // and "f" toggles follow. Neither the key's own commands nor a later pass may issue a read.
  for (const char* k : {"l", "e", "s", "f"}) {
    SCOPED_TRACE(k);
    auto [closed, cmd] = key(deliver(following(), {{"o1"}, {}}), k);
    EXPECT_FALSE(closed.follow.on);
    EXPECT_FALSE(followRead(cmd));
    auto [later, next] = Update(std::move(closed), pass(4));
    EXPECT_FALSE(followRead(next));
  }
}

TEST(LogPane, ANewSelectionWithThePaneOpenReadsTheNewJobsTailOnce) {
  Model m = modelWith(jobsNamed({"a", "b"}));
  auto [opened, read] = key(std::move(m), "l");
  m = Update(std::move(opened), Msg(logTailMsg{0, "a", {"a1"}, std::nullopt})).first;

  // Moving down with the pane open marks it loading and asks for b's tail at the model's current
  // generation.
  auto [moved, cmd] = key(std::move(m), "down");
  EXPECT_TRUE(moved.logLoading);
  std::optional<logTailMsg> tail = readIn<logTailMsg>(cmd);
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->JobID, "b");
  EXPECT_EQ(tail->Gen, moved.gen);

  Model shown = Update(std::move(moved), Msg(*tail)).first;
  EXPECT_FALSE(shown.logLoading);
  EXPECT_EQ(shown.logTailJob, "b");
  const std::int64_t gen = shown.gen;
  // A later pass of the same generation must not read the tail again.
  auto [later, next] = Update(std::move(shown), pass(gen));
  EXPECT_FALSE(readIn<logTailMsg>(next)) << "once, not on every pass";
}

}  // namespace
}  // namespace orvik::monitor
