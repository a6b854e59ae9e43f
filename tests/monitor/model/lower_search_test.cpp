// Search in the lower pane: where "/" goes, what matches, and how "n" and
// "N" move the pane.

#include "monitor/model/lower_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "monitor/model/keys.h"
#include "monitor/model/layout.h"
#include "monitor/model/model_builders.h"
#include "monitor/model/update.h"

namespace orvik::monitor {
namespace {

using modeltest::jobsNamed;
using modeltest::modelWith;
using ::testing::ElementsAre;

// Sends a named key through Update and keeps only the model.
Model press(Model m, const std::string& k) {
  return Update(std::move(m), Msg(tui::KeyMsg{k})).first;
}

// Typed text arrives as one message, separate from named keys such as "tab", which the search does
// not take as text.
Model type(Model m, const std::string& text) {
  return Update(std::move(m), Msg(tui::TypedTextMsg{text})).first;
}

// The log pane of job a open with `lines` as its tail, focus on the pane.
Model logPane(std::vector<std::string> lines) {
  // The fields are set directly rather than by key presses, so the pane is open on a's tail
  // without any read.
  Model m = modelWith(jobsNamed({"a"}));
  m.width = 120;
  m.height = 40;
  m.ready = true;
  m.showEvents = false;
  m.showLogs = true;
  m.logTailJob = "a";
  m.logTail = std::move(lines);
  m.focus = focus::focusLower;
  return m;
}

// "/" opens the lower-pane search only when focus is on the lower pane and that pane shows logs or
// events. Anywhere else, including the slowest-runs pane or no pane, it opens the job filter.
TEST(LowerSearch, SlashSearchesTheLowerPaneOnlyWithTheFocusOnIt) {
  struct Case {
    const char* name;
    enum focus focus;
    bool events, logs, slowest;
    bool wantSearch;
  };
  const Case cases[] = {
      {"log pane, focus on it", focus::focusLower, false, true, false, true},
      {"event pane, focus on it", focus::focusLower, true, false, false, true},
      {"log pane, focus on the jobs", focus::focusJobs, false, true, false, false},
      {"log pane, focus on the charts", focus::focusCharts, false, true, false, false},
      {"slowest runs, focus on it", focus::focusLower, false, false, true, false},
      {"no pane, focus on it", focus::focusLower, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = modelWith(jobsNamed({"a"}));
    m.focus = c.focus;
    m.showEvents = c.events;
    m.showLogs = c.logs;
    m.showSlowest = c.slowest;
    m = press(std::move(m), "/");
    EXPECT_EQ(m.search.open, c.wantSearch);
    EXPECT_EQ(m.filter.open, !c.wantSearch) << "the job filter keeps \"/\" elsewhere";
  }
}

TEST(LowerSearch, TypingFindsMatchesWithoutRegardToCaseAndShowsTheNewest) {
  std::vector<std::string> lines;
  for (int i = 0; i < 100; ++i) lines.push_back(i % 10 == 3 ? "Loss " + std::to_string(i) : "x");
  Model m = press(logPane(lines), "/");
  m = type(std::move(m), "lOSS");
  EXPECT_EQ(m.search.query, "lOSS");
  const std::vector<std::size_t> found = lowerMatches(m);
  EXPECT_EQ(found.size(), 10u);
  EXPECT_EQ(m.search.current, 9) << "the newest match";
  EXPECT_EQ(m.lowerScroll, 0) << "line 93 is already in view";

  m = press(std::move(m), "enter");
  EXPECT_FALSE(m.search.open);

  // "n" wraps to the oldest match, scrolled into view; "N" comes back.
  m = press(std::move(m), "n");
  EXPECT_EQ(m.search.current, 0);
  const int rows = computeLayout(m).lower.h - 2;
  const int start = 100 - rows - m.lowerScroll;
  EXPECT_LE(start, 3);
  EXPECT_GT(start + rows, 3);
  // "N" from index 0 wraps back to 9.
  m = press(std::move(m), "N");
  EXPECT_EQ(m.search.current, 9);
  m = press(std::move(m), "N");
  EXPECT_EQ(m.search.current, 8);
}

TEST(LowerSearch, TheSearchTextIsSanitisedLikeTheFilter) {
  Model m = press(logPane({"a\x1b[31mred"}), "/");
  // The paste holds an escape, a bell, a stray 0xff byte and a newline. Only "ab" survives: the
  // control bytes are stripped and the text after the newline is dropped.
  m = Update(std::move(m), Msg(tui::PasteMsg{"a\x1b\x07\xff"
                                             "b\nnext line"}))
          .first;
  EXPECT_EQ(m.search.query, "ab");
  m = press(std::move(m), "backspace");
  EXPECT_EQ(m.search.query, "a");
  m = press(std::move(m), "tab");
  EXPECT_EQ(m.search.query, "a") << "key names are not text";
  // esc closes the search and clears it, so nothing stays active.
  m = press(std::move(m), "esc");
  EXPECT_FALSE(m.search.active());
}

// Only job a has events and focus is on the lower pane, so "/" searches the event table. "warn"
// matches the third event by its WARNING level, and "CHECKPOINT" matches the first by its message,
// both without regard to case.
TEST(LowerSearch, EventsMatchOnTheirTypeLevelMessageAndData) {
  Model m = modelWith(jobsNamed({"a"}));
  std::vector<Event> evs = modeltest::eventRun("a", 1, 3);
  evs[0].Message = "checkpoint saved";
  evs[2].Level = "WARNING";
  m.events["a"] = evs;
  m.focus = focus::focusLower;
  m = press(std::move(m), "/");
  m = type(std::move(m), "warn");
  EXPECT_THAT(lowerMatches(m), ElementsAre(2u));
  m.search.query = "CHECKPOINT";
  EXPECT_THAT(lowerMatches(m), ElementsAre(0u));
}

TEST(LowerSearch, ClosingOrSwitchingThePaneDropsTheSearch) {
  for (const char* k : {"l", "e", "s"}) {
    SCOPED_TRACE(k);
    Model m = press(logPane({"loss"}), "/");
    m = press(press(type(std::move(m), "loss"), "enter"), k);
    EXPECT_FALSE(m.search.active());
  }
  Model m = press(logPane({"loss"}), "/");
  // "q" typed into the open search becomes the query. After enter, "n" steps through matches, and
  // the model must not quit.
  m = press(press(type(std::move(m), "q"), "enter"), "n");
  EXPECT_FALSE(m.quit) << "q was search text";
}

// Job a's event table of `count` events, every tenth (seq 3, 13, ...) a
// "loss" message; laid out, focus on the pane.
Model eventPane(std::int64_t count) {
  Model m = modelWith(jobsNamed({"a"}));
  m.width = 120;
  m.height = 40;
  m.ready = true;
  m.focus = focus::focusLower;
  m.events["a"] = modeltest::eventRun("a", 1, count);
  for (Event& e : m.events["a"]) {
    if (e.Seq % 10 == 3) e.Message = "loss " + std::to_string(e.Seq);
  }
  return m;
}

// A pass bringing events from..from+count-1 of job a, every tenth a match.
Model arrive(Model m, std::int64_t from, std::int64_t count) {
  RefreshResult r;
  r.Events["a"] = modeltest::eventRun("a", from, count);
  for (Event& e : r.Events["a"]) {
    if (e.Seq % 10 == 3) e.Message = "loss " + std::to_string(e.Seq);
  }
  // The pass carries the model's own gen so that Update applies it.
  const int gen = m.gen;
  return Update(std::move(m), Msg(refreshMsg{gen, std::move(r)})).first;
}

// The seq of the row the pane shows first and last.
std::pair<std::int64_t, std::int64_t> shownSeqs(const Model& m) {
  const std::vector<Event>& evs = m.events.at("a");
  const int count = static_cast<int>(evs.size());
  // Mirrors the pane's row math: an open search input takes one row, the scroll is clamped to the
  // rows above the view, and rows are counted from the bottom. For example, 100 events, 10 rows
  // and scroll 0 give start 90 and end 100, which are seqs 91 and 100.
  const int rows = computeLayout(m).lower.h - 2 - (m.search.open ? 1 : 0);
  const int scroll = std::clamp(m.lowerScroll, 0, std::max(count - rows, 0));
  const int start = std::max(count - rows - scroll, 0);
  const int end = std::min(count, start + rows);
  return {evs[static_cast<std::size_t>(start)].Seq, evs[static_cast<std::size_t>(end - 1)].Seq};
}

// The seq of the match the title counts as current; 0 when none.
std::int64_t currentSeq(const Model& m) {
  const std::vector<std::size_t> found = lowerMatches(m);
  // A current of -1, or one past the match list, yields 0.
  if (m.search.current < 0 || static_cast<std::size_t>(m.search.current) >= found.size()) return 0;
  return m.events.at("a")[found[static_cast<std::size_t>(m.search.current)]].Seq;
}

TEST(LowerSearch, ASearchedEventTableHoldsStillAsEventsArrive) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // after "/" and "loss"
    bool held;
    std::int64_t current;  // seq of the current match after the pass
  };
  const Case cases[] = {
      {"typing", {}, true, 93},
      {"kept, on an older match", {"enter", "N", "N"}, true, 73},
      {"kept, stepped past the newest to the oldest", {"enter", "n"}, true, 3},
      {"dropped", {"esc"}, false, 0},
  };
  // Typing leaves the newest match, 93, current. enter N N steps 93, 83, 73. enter n wraps from 93
  // to 3. esc drops the search. While a search is kept, the 25 arrivals (101-125) are counted by
  // heldNewer and the rows stay put; once the search is dropped, the table moves to 125.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = type(press(eventPane(100), "/"), "loss");
    for (const std::string& k : c.keys) m = press(std::move(m), k);
    const auto before = shownSeqs(m);
    m = arrive(std::move(m), 101, 25);
    EXPECT_EQ(currentSeq(m), c.current);
    if (c.held) {
      EXPECT_EQ(shownSeqs(m), before) << "the same rows";
      EXPECT_EQ(heldNewer(m), 25);
      const auto [first, last] = shownSeqs(m);
      EXPECT_GE(c.current, first) << "the current match stays on screen";
      EXPECT_LE(c.current, last);
    } else {
      EXPECT_EQ(shownSeqs(m).second, 125) << "the table follows the newest event";
      EXPECT_EQ(heldNewer(m), 0);
    }
  }
}

TEST(LowerSearch, NextAndPreviousShowTheMatchTheyCountAfterEventsArrive) {
  Model m = press(type(press(eventPane(100), "/"), "loss"), "enter");
  m = arrive(std::move(m), 101, 40);  // matches at 103, 113, 123, 133 arrive
  // The ten old matches plus 103, 113, 123 and 133 make 14.
  ASSERT_EQ(lowerMatches(m).size(), 14u);
  // From 93, "n" goes forward to the newly arrived 103 and 113, then "N" walks back. Each step
  // must bring its match into view.
  for (const auto& [key, want] : std::vector<std::pair<std::string, std::int64_t>>{
           {"n", 103}, {"n", 113}, {"N", 103}, {"N", 93}, {"N", 83}}) {
    SCOPED_TRACE(key);
    m = press(std::move(m), key);
    EXPECT_EQ(currentSeq(m), want);
    const auto [first, last] = shownSeqs(m);
    EXPECT_GE(want, first);
    EXPECT_LE(want, last);
  }
}

TEST(LowerSearch, TheCurrentMatchFollowsItsEventWhenTheOldestAreDropped) {
  Model m = eventPane(100);
  // EventLimit 100 keeps only the newest 100 events, so each arrival drops as many of the oldest.
  m.cfg.EventLimit = 100;
  m = press(type(press(std::move(m), "/"), "loss"), "enter");
  // Five "N" presses from 93 land on 43, at match index 4.
  for (int i = 0; i < 5; ++i) m = press(std::move(m), "N");
  ASSERT_EQ(currentSeq(m), 43);
  m = arrive(std::move(m), 101, 25);  // 1..25 go: matches 3, 13, 23 with them
  EXPECT_EQ(currentSeq(m), 43);
  // Matches 3, 13 and 23 are dropped, so 43's index falls from 4 to 1 while it stays current.
  EXPECT_EQ(m.search.current, 1);

  m = arrive(std::move(m), 126, 30);  // 26..55 go, 43 among them
  EXPECT_EQ(m.search.current, -1) << "its event is gone; no other stands in";
  // With events 56..155 left, the oldest remaining match is seq 63.
  m = press(std::move(m), "n");
  EXPECT_EQ(currentSeq(m), 63) << "n starts again at the oldest match";
}

}  // namespace
}  // namespace orvik::monitor
