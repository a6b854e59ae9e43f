// Search in the lower pane: where "/" goes, what matches, and how "n" and
// "N" move the pane.

#include "monitor/model/lower_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

Model press(Model m, const std::string& k) {
  return Update(std::move(m), Msg(tui::KeyMsg{k})).first;
}

Model type(Model m, const std::string& text) {
  return Update(std::move(m), Msg(tui::TypedTextMsg{text})).first;
}

// The log pane of job a open with `lines` as its tail, focus on the pane.
Model logPane(std::vector<std::string> lines) {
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
  m = press(std::move(m), "N");
  EXPECT_EQ(m.search.current, 9);
  m = press(std::move(m), "N");
  EXPECT_EQ(m.search.current, 8);
}

TEST(LowerSearch, TheSearchTextIsSanitisedLikeTheFilter) {
  Model m = press(logPane({"a\x1b[31mred"}), "/");
  m = Update(std::move(m), Msg(tui::PasteMsg{"a\x1b\x07\xff"
                                             "b\nnext line"}))
          .first;
  EXPECT_EQ(m.search.query, "ab");
  m = press(std::move(m), "backspace");
  EXPECT_EQ(m.search.query, "a");
  m = press(std::move(m), "tab");
  EXPECT_EQ(m.search.query, "a") << "key names are not text";
  m = press(std::move(m), "esc");
  EXPECT_FALSE(m.search.active());
}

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
  m = press(press(type(std::move(m), "q"), "enter"), "n");
  EXPECT_FALSE(m.quit) << "q was search text";
}

}  // namespace
}  // namespace orvik::monitor
