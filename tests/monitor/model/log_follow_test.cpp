// Follow mode of the log pane, driven through Update as the runtime does.

#include "monitor/model/log_follow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// The log tail read among the commands, if any.
std::optional<logTailMsg> readIn(const Cmd& c) {
  std::optional<Cmd> task = childOfKind(c, Cmd::Kind::Task);
  if (!task) return std::nullopt;
  std::optional<Msg> msg = runCmd(*task);
  if (const auto* tail = as<logTailMsg>(msg)) return *tail;
  return std::nullopt;
}

std::pair<Model, Cmd> key(Model m, const std::string& k) {
  return Update(std::move(m), Msg(tui::KeyMsg{k}));
}

// An answered read for job `id` under `gen`, holding `lines`.
Msg tail(std::int64_t gen, const std::string& id, std::vector<std::string> lines) {
  return Msg(logTailMsg{gen, id, std::move(lines), std::nullopt});
}

Msg pass(std::int64_t gen) {
  RefreshResult r;
  r.Mode = "sqlite";
  return Msg(refreshMsg{gen, std::move(r)});
}

// Three jobs, the log pane open on job b with its first tail answered,
// following.
Model following() {
  Model m = modelWith(jobsNamed({"a", "b", "c"}));
  m.selected = 1;
  m.gen = 4;
  auto [opened, read] = key(std::move(m), "l");
  EXPECT_TRUE(readIn(read));
  Model answered = Update(std::move(opened), tail(4, "b", {"step 1"})).first;
  auto [on, first] = key(std::move(answered), "f");
  EXPECT_TRUE(on.follow.on);
  EXPECT_EQ(on.follow.reads, 1) << "turning following on reads at once";
  return Update(std::move(on), tail(4, "b", {"step 1", "step 2"})).first;
}

TEST(Follow, EveryAppliedPassReadsTheTailAgainBesideTheTimer) {
  Model m = following();
  EXPECT_THAT(m.logTail, ElementsAre("step 1", "step 2"));
  auto [next, cmd] = Update(std::move(m), pass(4));
  EXPECT_TRUE(childOfKind(cmd, Cmd::Kind::Tick)) << "the refresh chain goes on";
  std::optional<logTailMsg> read = readIn(cmd);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Gen, 4);
  EXPECT_EQ(read->JobID, "b");
  EXPECT_EQ(next.follow.reads, 1);
  EXPECT_FALSE(next.logLoading) << "a follow read does not flash the loading mark";

  // A dropped pass (old generation) reads nothing.
  auto [same, again] = Update(next, pass(3));
  EXPECT_FALSE(readIn(again));
}

TEST(Follow, AtMostOneReadIsInFlight) {
  Model m = following();
  auto [first, cmd1] = Update(std::move(m), pass(4));
  ASSERT_TRUE(readIn(cmd1));
  auto [second, cmd2] = Update(std::move(first), pass(4));
  EXPECT_FALSE(readIn(cmd2)) << "the first read has not been answered";
  EXPECT_EQ(second.follow.reads, 1);
  EXPECT_TRUE(second.follow.due);

  // Its answer sends the read that was held back.
  auto [third, cmd3] = Update(std::move(second), tail(4, "b", {"step 3"}));
  EXPECT_THAT(third.logTail, ElementsAre("step 3"));
  EXPECT_TRUE(readIn(cmd3));
  EXPECT_EQ(third.follow.reads, 1);
  EXPECT_FALSE(third.follow.due);
}

TEST(Follow, ReadOfAnOldGenerationOrSelectionIsDroppedAndTheNewJobIsReadAtOnce) {
  struct Case {
    const char* name;
    const char* key;
    std::string wantJob;  // the job of the read sent after the drop
  };
  for (const Case& c : {Case{"selection moved", "down", "c"}, Case{"pin toggled", "enter", ""}}) {
    SCOPED_TRACE(c.name);
    Model m = following();
    auto [busy, cmd] = Update(std::move(m), pass(4));
    std::optional<logTailMsg> inFlight = readIn(cmd);
    ASSERT_TRUE(inFlight);

    // The generation moves on while the read is out.
    auto [moved, none] = key(std::move(busy), c.key);
    EXPECT_EQ(moved.gen, 5);
    EXPECT_FALSE(readIn(none)) << "one read is still in flight";

    auto [after, reread] = Update(std::move(moved), tail(inFlight->Gen, "b", {"late"}));
    EXPECT_THAT(after.logTail, ElementsAre("step 1", "step 2")) << "the late read is dropped";
    EXPECT_EQ(after.follow.reads, c.wantJob.empty() ? 0 : 1);
    std::optional<logTailMsg> next = readIn(reread);
    if (c.wantJob.empty()) {
      EXPECT_FALSE(next) << "same job: the next pass reads it";
    } else {
      ASSERT_TRUE(next);
      EXPECT_EQ(next->Gen, 5);
      EXPECT_EQ(next->JobID, c.wantJob);
    }
  }
}

TEST(Follow, ScrollingBackPausesAndTheNewestLineResumes) {
  Model m = following();
  m.focus = focus::focusLower;
  auto [back, none] = key(std::move(m), "up");
  EXPECT_EQ(back.lowerScroll, 1);
  EXPECT_TRUE(back.follow.on) << "paused, not off";
  auto [paused, cmd] = Update(std::move(back), pass(4));
  EXPECT_FALSE(readIn(cmd));

  auto [resumed, now] = key(std::move(paused), "down");
  EXPECT_EQ(resumed.lowerScroll, 0);
  EXPECT_TRUE(readIn(now)) << "resuming catches up at once";
}

TEST(Follow, ClosingThePaneEndsFollowing) {
  for (const char* k : {"l", "e", "s"}) {
    SCOPED_TRACE(k);
    auto [closed, cmd] = key(following(), k);
    EXPECT_FALSE(closed.follow.on);
    auto [later, next] = Update(std::move(closed), pass(4));
    EXPECT_FALSE(readIn(next));
  }
}

TEST(Follow, OffStopsTheReads) {
  auto [off, cmd] = key(following(), "f");
  EXPECT_FALSE(off.follow.on);
  EXPECT_FALSE(readIn(cmd));
  auto [later, next] = Update(std::move(off), pass(4));
  EXPECT_FALSE(readIn(next));
}

}  // namespace
}  // namespace orvik::monitor
