// The bell: which changes between passes ring it, and how often.

#include "monitor/model/bell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model_builders.h"
#include "monitor/model/keys.h"
#include "monitor/model/update.h"
#include "tui/notification.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using modeltest::fixedNow;
using modeltest::job;

// The notification texts a command asks for, in order.
void collectNotes(const Cmd& c, std::vector<std::string>& out) {
  // Walks depth first, each command before its children, so the texts come out in the order the
  // command tree lists them.
  if (c.kind() == Cmd::Kind::Notify) out.push_back(c.text());
  for (const Cmd& child : c.children()) collectNotes(child, out);
}

std::vector<std::string> notes(const Cmd& c) {
  std::vector<std::string> out;
  collectNotes(c, out);
  return out;
}

JobSummary named(std::string id, std::string status, std::optional<std::int64_t> exit = {}) {
  JobSummary j = job(std::move(id), std::move(status));
  // The name "train <id>" is what the expected texts show; the exit code is optional and absent by
  // default.
  j.Name = "train " + j.JobID;
  j.ExitCode = exit;
  return j;
}

// A running job that wrote every second, the newest `quiet` ago.
JobSummary quiet(std::string id, std::chrono::seconds quietFor) {
  JobSummary j = named(std::move(id), "running");
  // Nine event times, one second apart, with the newest quietFor before fixedNow: in these tests
  // 5s counts as still active and 10min as stalled.
  for (int i = 0; i < 9; ++i) j.RecentEventTimes.push_back(fixedNow - quietFor - i * 1s);
  return j;
}

RefreshResult pass(std::vector<JobSummary> jobs) {
  RefreshResult r;
  r.Jobs = std::move(jobs);
  // JobsOK marks a good pass whose job list replaces the model's.
  r.JobsOK = true;
  return r;
}

// Applies the passes in order; the notes each one asked for.
std::vector<std::vector<std::string>> run(Model& m, const std::vector<RefreshResult>& passes) {
  std::vector<std::vector<std::string>> out;
  for (const RefreshResult& r : passes) {
    // The model is moved in and the new one moved back, so state carries from pass to pass.
    auto [next, cmd] = applyRefresh(std::move(m), r);
    m = std::move(next);
    out.push_back(notes(cmd));
  }
  return out;
}

Model bellOn() {
  Model m = modeltest::modelWith();
  // The "b" key toggles the bell; the check confirms it started off and is now on.
  m = handleKey(std::move(m), tui::KeyMsg{"b"}).first;
  EXPECT_TRUE(m.bell.on);
  return m;
}

TEST(Bell, WhichChangesOfARunningJobSignal) {
  struct Case {
    const char* name;
    JobSummary after;
    bool pinned;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"failed with an exit code",
       named("a", "failed", 3),
       false,
       {"orvik: train a failed (exit 3)"}},
      {"failed without one", named("a", "failed"), false, {"orvik: train a failed"}},
      {"orphaned", named("a", "orphaned"), false, {"orvik: train a orphaned"}},
      {"stalled", quiet("a", 10min), false, {"orvik: train a stalled"}},
      {"completed while pinned",
       named("a", "completed", 0),
       true,
       {"orvik: train a completed (exit 0)"}},
      {"completed, not pinned", named("a", "completed", 0), false, {}},
      {"cancelled", named("a", "cancelled"), true, {}},
      {"still running", quiet("a", 5s), true, {}},
  };
  for (const Case& c : cases) {
    // Each case first shows "a" running and active, then shows the changed job; a pin set in
    // between counts for the second pass. Failures, orphaning and stalls always ring, a completion
    // rings only when pinned, a cancellation never does, and an exit code is appended when known.
    Model m = bellOn();
    const auto got = run(m, {pass({quiet("a", 5s)})});
    if (c.pinned) m.pinned["a"] = true;
    const auto after = run(m, {pass({c.after})});
    EXPECT_TRUE(got[0].empty()) << c.name;
    EXPECT_EQ(after[0], c.want) << c.name;
  }
}

TEST(Bell, ALongNameGivesWayToTheChange) {
  Model m = bellOn();
  JobSummary before = quiet("a", 5s);
  JobSummary after = named("a", "failed", 137);
  // The name is built past 600 bytes of multibyte text; the note must fit kNotificationMaxBytes by
  // cutting the name, not the change, and marking the cut with an ellipsis.
  after.Name.clear();
  while (after.Name.size() < 600) after.Name += "long-é漢";
  run(m, {pass({before})});
  const auto got = run(m, {pass({after})});
  ASSERT_EQ(got[0].size(), 1u);
  const std::string& text = got[0][0];
  EXPECT_LE(text.size(), tui::kNotificationMaxBytes);
  EXPECT_TRUE(text.ends_with("… failed (exit 137)")) << text;
}

// Records the signals it is asked to run; "cannot start" when told so.
class RecordingCommand : public SignalCommand {
 public:
  explicit RecordingCommand(bool fails = false) : fails_(fails) {}
  // Run returns fails_, so true is the answer the model takes as "cannot start".
  bool Run(const JobSignal& s) override {
    runs.push_back(s);
    return fails_;
  }
  std::vector<JobSignal> runs;

 private:
  bool fails_;
};

// Runs the tasks of the command, and feeds their messages back.
void runTasks(Model& m, const Cmd& c) {
  if (c.kind() == Cmd::Kind::Task) {
    // A task runs at once and its message goes through Update, which is where a failed start
    // becomes a warning.
    m = Update(std::move(m), *c.RunNow()).first;
  }
  for (const Cmd& child : c.children()) runTasks(m, child);
}

TEST(Bell, EachSignalAlsoRunsTheNotificationCommand) {
  for (const bool fails : {false, true}) {
    Model m = bellOn();
    auto command = std::make_shared<RecordingCommand>(fails);
    m.bell.notifyCommand = command;
    m.pinned["c"] = true;
    // The first pass records the four running jobs; "c" is pinned so that its completion rings.
    run(m, {pass({quiet("a", 5s), quiet("b", 5s), quiet("c", 5s), quiet("d", 5s)})});
    EXPECT_TRUE(command->runs.empty()) << "the first pass only looks";

    JobSummary failed = named("a", "failed", 137);
    failed.Name = "train; rm -rf ~";
    auto [next, cmd] = applyRefresh(
        std::move(m),
        pass({failed, named("b", "orphaned"), named("c", "completed", 0), quiet("d", 10min)}));
    m = std::move(next);
    runTasks(m, cmd);
    // Each signal lists the change, the id, the name and the exit code as text, empty when there
    // is none; the name with shell characters reaches the command unchanged as one field.
    const std::vector<JobSignal> want = {{"failed", "a", "train; rm -rf ~", "137"},
                                         {"orphaned", "b", "train b", ""},
                                         {"completed", "c", "train c", "0"},
                                         {"stalled", "d", "train d", ""}};
    EXPECT_EQ(command->runs, want);
    EXPECT_EQ(notes(cmd).size(), 4u) << "the bell and banner as well";
    // The runner says "cannot start" once; each such answer is one warning.
    EXPECT_EQ(m.warnings, fails ? 4 : 0);
  }
}

// The command's name is the text the jobs panel draws: a name that would
// drive the terminal of whoever shows it arrives harmless.
TEST(Bell, TheNotificationCommandGetsTheNameAsTheScreenShowsIt) {
  struct Case {
    const char* name;
    std::string stored;
    std::string given;
  };
  // Control bytes become visible symbols, C1 and invalid bytes become U+FFFD, tab and wide text
  // stay, and an empty name falls back to the id, cleaned the same way.
  const Case cases[] = {
      {"plain", "train a", "train a"},
      {"escape sequence", "train\x1b[2J\x1b]0;x\x07", "train␛[2J␛]0;x␇"},
      {"line break and DEL", "a\nb\x7f", "a␊b␡"},
      {"C1 control and invalid UTF-8",
       "a\xc2\x9b"
       "b\xff",
       "a\uFFFDb\uFFFD"},
      {"tab and wide text kept", "数据\tset", "数据\tset"},
      {"empty name: the id, made safe too", "", "job␛"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobSummary j = named("job\x1b", "failed", 1);
    j.Name = c.stored;
    // The name is checked in the signal itself, in its argument list and in its environment, each
    // at index 2.
    const std::optional<JobSignal> s = jobSignal(WatchedJob{"running"}, j, false, false);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, c.given);
    EXPECT_EQ(signalArgs(*s)[2], c.given);
    EXPECT_EQ(signalEnv(*s)[2].second, c.given);
    EXPECT_EQ(s->jobID, "job\x1b") << "the id stays as stored, to look the job up by";
  }
}

TEST(Bell, OnceForEachChangeAndOnlyFromRunning) {
  Model m = bellOn();
  // "b" goes from queued to failed and is never signalled, since only a change from running rings.
  // "a" rings once on stalling, stays quiet while still stalled, and rings again on failing,
  // because a stalled job still has status running.
  const auto got = run(m, {
                              pass({quiet("a", 5s), named("b", "queued")}),
                              pass({quiet("a", 10min), named("b", "failed", 1)}),
                              pass({quiet("a", 11min), named("b", "failed", 1)}),
                              pass({named("a", "failed", 2)}),
                              pass({named("a", "failed", 2)}),
                          });
  const std::vector<std::vector<std::string>> want = {
      {},
      {"orvik: train a stalled"},  // b never ran while watched
      {},                          // still stalled: no second signal
      {"orvik: train a failed (exit 2)"},
      {},
  };
  EXPECT_EQ(got, want);
}

TEST(Bell, AJobThatResumesAndStallsAgainSignalsAgain) {
  Model m = bellOn();
  // Events arriving again end the stall, so the second silence rings again.
  const auto got = run(m, {pass({quiet("a", 5s)}), pass({quiet("a", 10min)}),
                           pass({quiet("a", 1s)}), pass({quiet("a", 10min)})});
  EXPECT_EQ(got, (std::vector<std::vector<std::string>>{
                     {}, {"orvik: train a stalled"}, {}, {"orvik: train a stalled"}}));
}

TEST(Bell, SeveralJobsEndingInOnePassSignalOnceEach) {
  Model m = bellOn();
  // Two jobs end in one pass: there is one note each, in list order, and the still active "c" adds
  // nothing.
  const auto got =
      run(m, {pass({quiet("a", 5s), quiet("b", 5s), quiet("c", 5s)}),
              pass({named("a", "failed", 1), named("b", "orphaned"), quiet("c", 5s)})});
  EXPECT_EQ(got[1], (std::vector<std::string>{"orvik: train a failed (exit 1)",
                                              "orvik: train b orphaned"}));
}

TEST(Bell, NothingOnTheFirstPassWhileOffOrOnAStalePass) {
  // The first pass the bell sees already shows the job failed: no signal.
  Model first = bellOn();
  // With no earlier pass there is no running state to compare against.
  EXPECT_EQ(run(first, {pass({named("a", "failed", 3)})})[0], std::vector<std::string>{});

  // Off: nothing, and nothing when it is turned on after the change.
  Model off = modeltest::modelWith();
  auto got = run(off, {pass({quiet("a", 5s)}), pass({named("a", "failed", 3)})});
  EXPECT_TRUE(got[0].empty() && got[1].empty());
  off = handleKey(std::move(off), tui::KeyMsg{"b"}).first;
  // The bell is turned on after the change, and the following pass shows no new change, so nothing
  // rings.
  EXPECT_TRUE(run(off, {pass({named("a", "failed", 3)})})[0].empty());

  // Turned off between two passes: the change is not signalled.
  Model toggled = bellOn();
  run(toggled, {pass({quiet("a", 5s)})});
  toggled = handleKey(std::move(toggled), tui::KeyMsg{"b"}).first;
  EXPECT_FALSE(toggled.bell.on);
  EXPECT_TRUE(run(toggled, {pass({named("a", "failed", 3)})})[0].empty());

  // A stale pass keeps the last list; the change shows on the next good one.
  Model stale = bellOn();
  RefreshResult busy;
  busy.Stale = true;
  // The stale pass in the middle keeps "a" recorded as running, so the failure on the third pass
  // still rings.
  got = run(stale, {pass({quiet("a", 5s)}), busy, pass({named("a", "failed", 3)})});
  EXPECT_EQ(got,
            (std::vector<std::vector<std::string>>{{}, {}, {"orvik: train a failed (exit 3)"}}));
}

TEST(Bell, TheNextPassIsStillScheduledBesideTheSignals) {
  Model m = bellOn();
  run(m, {pass({quiet("a", 5s)})});
  auto [next, cmd] = applyRefresh(std::move(m), pass({named("a", "failed", 3)}));
  // With a signal the command is a Batch that holds the Tick for the next pass beside the
  // notification.
  ASSERT_EQ(cmd.kind(), Cmd::Kind::Batch);
  EXPECT_TRUE(modeltest::childOfKind(cmd, Cmd::Kind::Tick).has_value());
  EXPECT_EQ(notes(cmd).size(), 1u);
}

}  // namespace
}  // namespace orvik::monitor
