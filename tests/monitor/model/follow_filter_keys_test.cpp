// The follow and filter keys in every focus, with help shown and with no
// jobs, as Update hands them to the model.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "monitor/model/model_builders.h"
#include "monitor/model/update.h"

namespace orvik::monitor {
namespace {

using modeltest::jobsNamed;
using modeltest::modelWith;

// What the two keys may change.
struct State {
  // The defaulted equality compares every field. A case passes only if the key changed exactly
  // what its effect lambda changed, with the selection, generation, help and pane flags as guards.
  bool followOn;
  int reads;
  bool filterOpen;
  std::vector<int> shown;
  int selected;
  std::int64_t gen;
  bool help, showLogs;
  friend bool operator==(const State&, const State&) = default;
};

State state(const Model& m) {
  return {m.follow.on, m.follow.reads, m.filter.open, m.filter.shown,
          m.selected,  m.gen,          m.help,        m.showLogs};
}

using Mutate = std::function<void(Model&)>;

// setup runs on the base model. effect runs on a copy of the set-up model to give the expected
// one. cmd defaults to None, so a case that omits it expects no command.
struct Case {
  std::string name;
  Mutate setup;
  std::string key;
  Mutate effect;
  Cmd::Kind cmd = Cmd::Kind::None;
};

TEST(NewKeys, EveryFocusHelpAndNoJobs) {
  const Mutate none = [](Model&) {};
  const Mutate logsOpen = [](Model& m) {
    m.showEvents = false;
    m.showLogs = true;
  };
  const Mutate helpShown = [](Model& m) { m.help = true; };
  const Mutate noJobs = [](Model& m) {
    m.jobs.clear();
    m.jobByID.clear();
    m.selected = 0;
  };
  const auto both = [](Mutate a, Mutate b) {
    return [a, b](Model& m) {
      a(m);
      b(m);
    };
  };
  const std::vector<Case> cases = {
      {"FollowNeedsTheLogPane", none, "f", none},
      {"FollowReadsAtOnce", logsOpen, "f",
       [](Model& m) {
         // With the log pane open, "f" turns follow on, reads once at once (reads becomes 1) and
         // returns a Task. Turning follow off returns a Task without touching reads.
         m.follow.on = true;
         m.follow.reads = 1;
       },
       Cmd::Kind::Task},
      {"FollowOffReadsTheTailOnce", both(logsOpen, [](Model& m) { m.follow.on = true; }), "f",
       [](Model& m) { m.follow.on = false; }, Cmd::Kind::Task},
      {"FollowWithNoJobsReadsNothing", both(logsOpen, noJobs), "f",
       [](Model& m) { m.follow.on = true; }},
      {"HelpSwallowsFollow", both(logsOpen, helpShown), "f", none},
      // With the event pane closed: in the focused event or log pane "/"
      // searches that pane instead (lower_search_test.cpp).
      {"FilterOpens", [](Model& m) { m.showEvents = false; }, "/",
       [](Model& m) {
         m.filter.open = true;
         // Opening the filter with an empty query lists all three job indices as shown.
         m.filter.shown = {0, 1, 2};
       }},
      {"NoJobsNoFilter", noJobs, "/", none},
      {"HelpSwallowsFilter", helpShown, "/", none},
  };
  // Each case runs in all three focuses, and focus must be unchanged afterwards, so neither key
  // moves the focus.
  for (const focus f : {focus::focusJobs, focus::focusCharts, focus::focusLower}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + " in focus " + std::to_string(static_cast<int>(f)));
      Model m = modelWith(jobsNamed({"a", "b", "c"}));
      m.selected = 1;
      m.gen = 3;
      m.focus = f;
      c.setup(m);
      // want is copied before Update takes m by move.
      Model want = m;
      c.effect(want);
      // Going through Update with a Msg checks the message routing as well, not just handleKey.
      auto [got, cmd] = Update(std::move(m), Msg(tui::KeyMsg{c.key}));
      EXPECT_EQ(state(got), state(want));
      EXPECT_EQ(got.focus, f);
      EXPECT_EQ(cmd.kind(), c.cmd);
    }
  }
}

}  // namespace
}  // namespace orvik::monitor
