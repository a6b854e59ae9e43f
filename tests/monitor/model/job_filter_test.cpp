// The job list filter in the model: typing, the selection among the shown
// jobs, clicks on the filtered panel, refresh targets and generations.

#include "monitor/model/job_filter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "monitor/model/filter_input.h"
#include "monitor/model/keys.h"
#include "monitor/model/layout.h"
#include "monitor/model/model_builders.h"
#include "monitor/model/update.h"

namespace orvik::monitor {
namespace {

using modeltest::job;
using modeltest::modelWith;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Five jobs: two failed ("b", "d"), one tagged gpu ("c").
Model fleet() {
  // Index 2 carries the gpu tag. "train" matches indices 0, 2 and 3, and the failed status matches
  // 1 and 3.
  std::vector<JobSummary> jobs = {job("a-train"), job("b-eval", "failed"), job("c-train"),
                                  job("d-train", "failed"), job("e-eval")};
  jobs[2].Tags = {"gpu"};
  Model m = modelWith(std::move(jobs));
  // The size and ready flag give computeLayout a real jobs panel for the click test.
  m.width = 120;
  m.height = 40;
  m.ready = true;
  return m;
}

Model type(Model m, const std::vector<std::string>& keys) {
  // Keys are fed one at a time through handleKey, and any command each one returns is dropped.
  for (const std::string& k : keys) m = handleKey(std::move(m), tui::KeyMsg{k}).first;
  return m;
}

TEST(JobFilter, TypingNarrowsTheListAndMovesAHiddenSelection) {
  Model m = fleet();
  m.selected = 0;
  m = type(std::move(m), {"/"});
  EXPECT_TRUE(m.filter.open);
  EXPECT_THAT(m.filter.shown, ElementsAre(0, 1, 2, 3, 4));
  EXPECT_EQ(m.gen, 0) << "opening changes no target";

  m = type(std::move(m), {"s", "t", "a", "t", "u", "s", ":", "f"});
  EXPECT_EQ(m.filter.query, "status:f");
  // "status:f" keeps the failed jobs 1 and 3. The selection at 0 is hidden, so it moves to index
  // 1, and the targets change, so the generation rises.
  EXPECT_THAT(m.filter.shown, ElementsAre(1, 3));
  EXPECT_EQ(m.selectedJobID(), "b-eval") << "a hidden selection goes to the first shown job";
  EXPECT_GT(m.gen, 0);

  // While the input is open, dashboard keys are text.
  const std::int64_t gen = m.gen;
  // "status:fq" already matches nothing, so only the first of these three keys changes the
  // targets. That is why the generation rises by exactly one, not three.
  m = type(std::move(m), {"q", "j", "?"});
  EXPECT_EQ(m.filter.query, "status:fqj?");
  EXPECT_FALSE(m.quit);
  EXPECT_FALSE(m.help);
  EXPECT_THAT(m.filter.shown, IsEmpty());
  EXPECT_EQ(m.selectedJobID(), "") << "nothing matches: nothing is selected";
  EXPECT_TRUE(loadTargets(m).empty());
  EXPECT_EQ(m.gen, gen + 1);

  // Three backspaces bring the query back to "status:f", so b-eval is shown and selected again.
  m = type(std::move(m), {"backspace", "backspace", "backspace", "enter"});
  EXPECT_FALSE(m.filter.open);
  EXPECT_TRUE(m.filter.active()) << "enter keeps the filter";
  EXPECT_EQ(m.selectedJobID(), "b-eval");

  // Up and down step among the shown jobs only.
  m = type(std::move(m), {"down"});
  EXPECT_EQ(m.selectedJobID(), "d-train");
  m = type(std::move(m), {"down"});
  EXPECT_EQ(m.selectedJobID(), "d-train");
  m = type(std::move(m), {"up", "up"});
  EXPECT_EQ(m.selectedJobID(), "b-eval");

  // "/" reopens the input with the text; esc clears it, keeping the job.
  m = type(std::move(m), {"/", "esc"});
  EXPECT_FALSE(m.filter.active());
  EXPECT_EQ(m.selectedJobID(), "b-eval");
  EXPECT_THAT(m.filter.shown, IsEmpty());
}

TEST(JobFilter, CtrlCQuitsFromTheInput) {
  auto [m, cmd] = handleKey(type(fleet(), {"/"}), tui::KeyMsg{"ctrl+c"});
  EXPECT_TRUE(m.quit);
  EXPECT_EQ(cmd.kind(), Cmd::Kind::Quit);
}

TEST(JobFilter, OnlyPrintableTextReachesTheQuery) {
  // Control bytes, a C1 control, an invalid byte and named keys other than space are dropped. The
  // space key becomes a literal space, and multi-byte letters are kept.
  Model m = type(fleet(),
                 {"/", "a", "\x1b", "\x07", "\xc2\x9b", "\xff", "tab", "up", "space", "é", "界"});
  EXPECT_EQ(m.filter.query, "a é界");
  // In a paste only the escape byte itself is dropped, so "[31m" stays. Everything from the first
  // line break on is cut off.
  m = Update(std::move(m), Msg(tui::PasteMsg{"x\x1b[31my\nsecond line"})).first;
  EXPECT_EQ(m.filter.query, "a é界x[31my") << "escape dropped, cut at the line break";
}

TEST(JobFilter, ATypedRunLeavesWhatItsKeysLeaveOneByOne) {
  struct Case {
    const char* name;
    bool open;         // the input has the keys when the run arrives
    std::string text;  // the run, as the runtime joins it
  };
  // nearFull sits one below filterQueryLimit. The multi-byte 界 does not fit and is dropped, but
  // the single "t" after it still fits.
  const std::string nearFull(filterQueryLimit - 1, 'e');
  const std::vector<Case> cases = {
      {"narrows the list", true, "status:f"},
      {"dashboard keys are text", true, "q j?"},
      {"the limit drops a wide key, not a narrow one after it", true, nearFull + "界t"},
      {"closed input: each character is its key", false, "j/tr"},
      {"opened in the run: the rest is its text", false, "j/q j?"},
      {"closed input: q quits", false, "jq"},
      {"closed input: keys without a binding do nothing", false, "xj界jx"},
  };
  for (const Case& c : cases) {
    const Model start = c.open ? type(fleet(), {"/"}) : fleet();
    std::vector<std::string> keys;
    // The text is split rune by rune with DecodeRune. A space is renamed "space" because that is
    // how a key message names it.
    for (std::size_t pos = 0; pos < c.text.size();) {
      const std::size_t n = DecodeRune(c.text, pos).size;
      const std::string ch = c.text.substr(pos, n);
      keys.push_back(ch == " " ? "space" : ch);
      pos += n;
    }
    const Model byKeys = type(start, keys);
    // A whole typed run through Update must leave the same query, input state, shown list,
    // selection and quit flag as its keys sent one by one. This holds even when a key in the run
    // opens the input or quits.
    const Model typed = Update(start, Msg(tui::TypedTextMsg{c.text})).first;
    EXPECT_EQ(typed.filter.query, byKeys.filter.query) << c.name;
    EXPECT_EQ(typed.filter.open, byKeys.filter.open) << c.name;
    EXPECT_EQ(typed.filter.shown, byKeys.filter.shown) << c.name;
    EXPECT_EQ(typed.selectedJobID(), byKeys.selectedJobID()) << c.name;
    EXPECT_EQ(typed.quit, byKeys.quit) << c.name;
  }
}

TEST(JobFilter, BackspaceRemovesOneGrapheme) {
  struct Case {
    std::string query, want;
  };
  // In each case the part after "a" is a single grapheme of one or more code points, so exactly
  // "a" is left. An empty query stays empty.
  for (const Case& c : {Case{"ab", "a"}, Case{"a界", "a"}, Case{"ae\xcc\x81", "a"},
                        Case{"a\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", "a"}, Case{"", ""}}) {
    EXPECT_EQ(dropLastGrapheme(c.query), c.want) << c.query;
  }
}

TEST(JobFilter, ClicksHitTheShownBlocksAndNotTheInputRow) {
  Model m = type(fleet(), {"/", "t", "r", "a", "i", "n", "enter"});
  // Filtered to "train", the shown jobs are 0, 2 and 3. Rows are laid out for shown jobs only, so
  // the hidden index 1 takes no rows.
  ASSERT_THAT(m.filter.shown, ElementsAre(0, 2, 3));
  const rect panel = computeLayout(m).jobs;
  // The panel's top row and the rows below the last block hit no job. Neither do the
  // second-to-last row, which holds the input, and the last row, the border.
  EXPECT_EQ(jobAtRow(m, panel, panel.y), std::nullopt);
  EXPECT_EQ(jobAtRow(m, panel, panel.y + 1), 0);
  EXPECT_EQ(jobAtRow(m, panel, panel.y + 4), 2);
  EXPECT_EQ(jobAtRow(m, panel, panel.y + 9), 3);
  EXPECT_EQ(jobAtRow(m, panel, panel.y + 10), std::nullopt) << "below the last shown block";
  EXPECT_EQ(jobAtRow(m, panel, panel.y + panel.h - 2), std::nullopt) << "the input row";
  EXPECT_EQ(jobAtRow(m, panel, panel.y + panel.h - 1), std::nullopt) << "the bottom border";

  const std::int64_t gen = m.gen;
  // A click two columns in and five rows down lands in c-train's block. Changing the selection
  // bumps the generation once.
  m = Update(std::move(m), Msg(tui::MouseMsg{panel.x + 2, panel.y + 5})).first;
  EXPECT_EQ(m.selectedJobID(), "c-train");
  EXPECT_EQ(m.gen, gen + 1);
}

TEST(JobFilter, RefreshTargetsLeaveOutHiddenPins) {
  Model m = fleet();
  m.pinned = {{"a-train", true}, {"b-eval", true}};
  m.selected = 3;
  // Targets are the pins followed by the selected job: a-train, b-eval and then d-train at index
  // 3.
  EXPECT_THAT(loadTargets(m), ElementsAre("a-train", "b-eval", "d-train"));
  const std::int64_t gen = m.gen;
  // Across the four edits of "/eval" the generation rises by one, so only the edit that changed
  // the target set bumped it. The hidden pin of a-train is kept but not loaded.
  m = type(std::move(m), {"/", "e", "v", "a", "l"});
  EXPECT_EQ(m.selectedJobID(), "b-eval");
  EXPECT_THAT(loadTargets(m), ElementsAre("b-eval"));
  EXPECT_EQ(m.gen, gen + 1) << "one bump per edit that changed the targets";
  EXPECT_EQ(m.pinned.size(), 2u) << "a hidden pin is kept for later";
  m = type(std::move(m), {"esc"});
  // Clearing the filter brings back d-train, the chosen job, not b-eval, the job that stood in for
  // it while d-train was hidden.
  EXPECT_EQ(m.selectedJobID(), "d-train") << "clearing the filter returns to the chosen job";
  EXPECT_THAT(loadTargets(m), ElementsAre("a-train", "b-eval", "d-train"));
}

TEST(JobFilter, TypingKeepsTheChosenJobWheneverItIsShown) {
  Model m = fleet();
  m.selected = 2;  // c-train
  m = type(std::move(m), {"/"});
  // While c-train matches the query so far, each keystroke must leave it selected. When it is
  // hidden, the case is not checked.
  for (const char ch : std::string("status:completed")) {
    m = type(std::move(m), {std::string(1, ch)});
    SCOPED_TRACE(m.filter.query);
    if (jobShown(m, 2)) {
      EXPECT_EQ(m.selectedJobID(), "c-train");
    }
  }
  // "status:completed" leaves the three jobs that are not failed, namely indices 0, 2 and 4.
  EXPECT_THAT(m.filter.shown, ElementsAre(0, 2, 4));
  EXPECT_EQ(m.selectedJobID(), "c-train");

  // A job the user picks among the shown ones is the new choice.
  m = type(std::move(m), {"enter", "up", "/", "x"});
  EXPECT_THAT(m.filter.shown, IsEmpty());
  m = type(std::move(m), {"backspace"});
  EXPECT_EQ(m.selectedJobID(), "a-train");
}

TEST(JobFilter, NewJobListKeepsTheChosenJobWhereverItMoved) {
  Model m = type(fleet(), {"/", "t", "r", "a", "i", "n", "enter", "down", "down"});
  ASSERT_EQ(m.selectedJobID(), "d-train");
  const std::int64_t gen = m.gen;
  // d-train moves to index 0 and x-eval is hidden, so the shown list becomes 0, 1 and 3. The
  // selection follows d-train's ID, and the generation does not change.
  setJobs(m, {job("d-train", "running"), job("a-train"), job("x-eval"), job("c-train")});
  EXPECT_THAT(m.filter.shown, ElementsAre(0, 1, 3));
  EXPECT_EQ(m.selectedJobID(), "d-train");
  EXPECT_EQ(m.gen, gen);

  // Hidden by the query, the chosen job gets a stand-in until it shows again.
  m = type(std::move(m), {"/", "space", "s", "t", "a", "t", "u", "s", ":", "c", "enter"});
  EXPECT_EQ(m.selectedJobID(), "a-train");
  setJobs(m, {job("a-train"), job("d-train")});
  EXPECT_EQ(m.selectedJobID(), "d-train") << "completed now, so shown again";
}

TEST(JobFilter, NewJobListKeepsThePositionAmongTheShownJobs) {
  Model m = type(fleet(), {"/", "t", "r", "a", "i", "n", "enter", "down"});
  ASSERT_EQ(m.selectedJobID(), "c-train");  // position 1 among a, c, d
  const std::int64_t gen = m.gen;
  // c-train had position 1 among the shown jobs. In the new list the shown jobs are x-train and
  // z-train, so position 1 gives z-train.
  setJobs(m, {job("x-train"), job("y-eval"), job("z-train")});
  EXPECT_THAT(m.filter.shown, ElementsAre(0, 2));
  EXPECT_EQ(m.selectedJobID(), "z-train");
  EXPECT_EQ(m.gen, gen) << "a new list changes no generation";

  // When nothing matches, nothing is selected, and an empty job list closes the filter entirely.
  setJobs(m, {job("only-eval")});
  EXPECT_THAT(m.filter.shown, IsEmpty());
  EXPECT_EQ(m.selectedJobID(), "");

  setJobs(m, {});
  EXPECT_FALSE(m.filter.active()) << "with no jobs the filter closes";
}

}  // namespace
}  // namespace orvik::monitor
