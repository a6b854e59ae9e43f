// The chain of passes and timers: always exactly one pending, and a backlog
// read at once.

#include <gtest/gtest.h>

#include <chrono>

#include "monitor/model/model_builders.h"
#include "monitor/model/update.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using modeltest::as;
using modeltest::jobsNamed;
using modeltest::modelWith;
using modeltest::runCmd;

// Every pass ends in one message and every message starts exactly one
// successor, whatever the keys do in between; a pass overtaken by a new
// selection is followed by a new pass at once instead of a timer.
TEST(RefreshChain, ExactlyOnePassOrTimerIsPendingAtEveryStep) {
  Model m = modelWith(jobsNamed({"a", "b", "c"}));
  std::optional<Cmd> pending = modeltest::childOfKind(Init(m), Cmd::Kind::Task);
  ASSERT_TRUE(pending);

  struct Step {
    std::string key;      // pressed before the pending command finishes
    Cmd::Kind successor;  // what the finished command's message starts
  };
  const std::vector<Step> steps = {
      {"", Cmd::Kind::Tick},       // the first pass is applied
      {"", Cmd::Kind::Task},       // the timer fires
      {"down", Cmd::Kind::Task},   // that pass is overtaken by the move: dropped
      {"", Cmd::Kind::Tick},       // the replacement pass is applied
      {"enter", Cmd::Kind::Task},  // a timer is not tied to a generation
      {"", Cmd::Kind::Tick},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    if (!steps[i].key.empty()) {
      auto [next, cmd] = Update(std::move(m), Msg(tui::KeyMsg{steps[i].key}));
      m = std::move(next);
      EXPECT_FALSE(cmd) << "a key must not start a second chain";
    }
    std::optional<Msg> msg = runCmd(*pending);
    ASSERT_TRUE(msg);
    auto [next, cmd] = Update(std::move(m), *msg);
    m = std::move(next);
    ASSERT_EQ(cmd.kind(), steps[i].successor);
    pending = cmd;
  }
  EXPECT_EQ(m.gen, 2);
}

// A pass that left a backlog is followed by the next one at once; a stale
// one, or one with nothing left, waits for the timer as always.
TEST(RefreshChain, BacklogIsReadWithoutWaitingForTheTimer) {
  struct Case {
    const char* name;
    bool more;
    bool stale;
    Cmd::Kind successor;
  };
  const Case cases[] = {
      {"backlog", true, false, Cmd::Kind::Task},
      {"caught up", false, false, Cmd::Kind::Tick},
      {"backlog but stale", true, true, Cmd::Kind::Tick},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = modelWith(jobsNamed({"a"}));
    RefreshResult res;
    res.More = c.more;
    res.Stale = c.stale;
    auto [next, cmd] = Update(std::move(m), Msg(refreshMsg{0, std::move(res)}));
    ASSERT_EQ(cmd.kind(), c.successor);
    if (c.successor == Cmd::Kind::Task) {
      const std::optional<Msg> delivered = runCmd(cmd);
      EXPECT_NE(as<refreshMsg>(delivered), nullptr);
    }
  }
}

}  // namespace
}  // namespace orvik::monitor
