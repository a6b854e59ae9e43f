/*
 * Drives handleKey from a fixed dashboard of three jobs and three charts, and for each key checks
 * two things: every field a key may change, gathered into KeyState, and the kind of command the
 * key returns. Each table row pairs a setup mutation with an effect mutation. The expected model
 * is the set-up model with the effect applied, so a row names only what changes, and the defaulted
 * equality flags any other field the key touched. The zoom and pan rows build their expectation by
 * calling zoomChart and panChart, so a separate test checks that those calls really change this
 * dashboard. Further tests run the log-tail command and chain several keys.
 */
#include "monitor/model/keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "monitor/model/chart_window.h"
#include "monitor/model/model_builders.h"

namespace orvik::monitor {
namespace {

using modeltest::as;
using modeltest::jobsNamed;
using modeltest::modelWith;
using modeltest::pointRun;
using modeltest::runCmd;

// Everything a key may change.
struct KeyState {
  // Maps and chart views are compared whole. A key that touches any view or crosshair, even one
  // outside the focused chart, therefore breaks equality.
  int selected;
  std::int64_t gen;
  std::unordered_map<std::string, bool> pinned;
  int chartFocus;
  enum focus focus;
  int lowerScroll;
  bool showEvents, showLogs, showSlowest, logLoading, help, quit, liveTail;
  chartViews views;
  chartCrosshairs crosshair;
  friend bool operator==(const KeyState&, const KeyState&) = default;
};

// Copies the fields in declaration order, because the aggregate initialisation is positional.
// Adding a field to KeyState means adding it here in the same place.
KeyState keyState(const Model& m) {
  return {m.selected,    m.gen,        m.pinned,   m.chartFocus,  m.focus,
          m.lowerScroll, m.showEvents, m.showLogs, m.showSlowest, m.logLoading,
          m.help,        m.quit,       m.liveTail, m.views,       m.crosshair};
}

// gtest calls this to print a KeyState when a comparison fails. Maps and view lists appear only as
// sizes, so a mismatch inside one shows as equal-looking output.
void PrintTo(const KeyState& s, std::ostream* os) {
  *os << "{selected " << s.selected << ", gen " << s.gen << ", pins " << s.pinned.size()
      << ", chartFocus " << s.chartFocus << ", focus " << static_cast<int>(s.focus)
      << ", lowerScroll " << s.lowerScroll << ", events/logs/slowest " << s.showEvents << s.showLogs
      << s.showSlowest << ", logLoading " << s.logLoading << ", help " << s.help << ", quit "
      << s.quit << ", liveTail " << s.liveTail << ", views " << s.views.size() << ", crosshairs "
      << s.crosshair.size() << "}";
}

// Three jobs (the middle one selected), three metrics with data (the middle
// chart focused), the lower pane scrolled back by 3.
Model dashboard() {
  // The generation starts at 5, so a key that bumps it shows as 6. The scroll starts at 3, so
  // scrolling either way is visible, and the middle selection and middle chart leave room to move
  // both up and down.
  Model m = modelWith(jobsNamed({"a", "b", "c"}));
  m.selected = 1;
  m.gen = 5;
  // Only job "a" gets series. The metrics list is set by hand, so the chart rows do not depend on
  // whatever would rebuild it.
  for (const char* name : {"acc", "loss", "lr"}) m.points[SeriesKey{"a", name}] = pointRun(0, 11);
  m.metrics = {"acc", "loss", "lr"};
  m.chartFocus = 1;
  m.lowerScroll = 3;
  return m;
}

using Mutate = std::function<void(Model&)>;

// The cmd field defaults to None, so a row that names no kind asserts that the key returns no
// command at all.
struct KeyCase {
  std::string name;
  Mutate setup;  // applied to dashboard()
  std::string key;
  Mutate effect;  // applied to the set-up model gives the expected one
  Cmd::Kind cmd = Cmd::Kind::None;
};

void inFocus(Model& m, focus f) {
  m.focus = f;
}

std::vector<KeyCase> keyTable() {
  const Mutate none = [](Model&) {};
  // Returns a setup lambda, so a row can start in a given focus without writing its own closure.
  const auto focusOn = [](focus f) { return [f](Model& m) { inFocus(m, f); }; };
  const Mutate noJobs = [](Model& m) {
    m.jobs.clear();
    m.jobByID.clear();
    m.selected = 0;
  };
  const Mutate helpShown = [](Model& m) { m.help = true; };
  // Zooms first and then places a crosshair on the first metric, so the "t" row has both a view
  // and a crosshair to clear.
  const Mutate zoomed = [](Model& m) {
    m = zoomChart(std::move(m), 0.6);
    m.crosshair[m.metrics[0]] = 4.0;
  };
  // Events are switched off here because the lower pane shows one view at a time; the rows below
  // expect opening another view to close the logs.
  const Mutate logsLoading = [](Model& m) {
    m.showEvents = false;
    m.showLogs = true;
    m.logLoading = true;
  };

  std::vector<KeyCase> t = {
      {"HelpOpens", none, "?", [](Model& m) { m.help = true; }},
      {"HelpCloses", helpShown, "?", [](Model& m) { m.help = false; }},
      {"HelpSwallowsPaneKeys", helpShown, "e", none},
      {"HelpSwallowsMoves", helpShown, "down", none},
      {"HelpSwallowsPins", helpShown, "enter", none},
      {"QuitKey", none, "q", [](Model& m) { m.quit = true; }, Cmd::Kind::Quit},
      {"CtrlCQuits", none, "ctrl+c", [](Model& m) { m.quit = true; }, Cmd::Kind::Quit},
      {"QuitWhileHelpShown", helpShown, "q", [](Model& m) { m.quit = true; }, Cmd::Kind::Quit},
      {"ShiftedQDoesNothing", none, "Q", none},
      {"SpaceDoesNothing", none, "space", none},
      {"UnknownKeyDoesNothing", none, "x", none},

      {"UpMovesSelection", none, "up",
       [](Model& m) {
         // Moving the selection bumps the generation from 5 to 6. At the first or last job, or
         // with no jobs, nothing moves and the generation stays at 5.
         m.selected = 0;
         m.gen = 6;
       }},
      {"KMovesSelection", none, "k",
       [](Model& m) {
         m.selected = 0;
         m.gen = 6;
       }},
      {"UpAtFirstJob", [](Model& m) { m.selected = 0; }, "up", none},
      {"DownMovesSelection", none, "down",
       [](Model& m) {
         m.selected = 2;
         m.gen = 6;
       }},
      {"JMovesSelection", none, "j",
       [](Model& m) {
         m.selected = 2;
         m.gen = 6;
       }},
      {"DownAtLastJob", [](Model& m) { m.selected = 2; }, "down", none},
      {"UpWithNoJobs", noJobs, "up", none},
      {"DownWithNoJobs", noJobs, "down", none},

      {"UpMovesChartFocus", focusOn(focus::focusCharts), "up", [](Model& m) { m.chartFocus = 0; }},
      {"UpAtFirstChart",
       [](Model& m) {
         inFocus(m, focus::focusCharts);
         m.chartFocus = 0;
       },
       "up", none},
      {"DownMovesChartFocus", focusOn(focus::focusCharts), "j", [](Model& m) { m.chartFocus = 2; }},
      {"DownAtLastChart",
       [](Model& m) {
         inFocus(m, focus::focusCharts);
         m.chartFocus = 2;
       },
       "down", none},
      {"DownWithNoMetrics",
       [](Model& m) {
         inFocus(m, focus::focusCharts);
         m.metrics.clear();
         m.chartFocus = 0;
       },
       "down", none},

      {"UpScrollsLowerBack", focusOn(focus::focusLower), "up", [](Model& m) { m.lowerScroll = 4; }},
      {"KScrollsLowerBack", focusOn(focus::focusLower), "k", [](Model& m) { m.lowerScroll = 4; }},
      {"DownScrollsLowerForward", focusOn(focus::focusLower), "j",
       [](Model& m) { m.lowerScroll = 2; }},
      {"DownAtNewestLine",
       [](Model& m) {
         inFocus(m, focus::focusLower);
         m.lowerScroll = 0;
       },
       "down", none},

      {"TabCycles", none, "tab", [](Model& m) { m.focus = focus::focusCharts; }},
      {"TabWraps", focusOn(focus::focusLower), "tab", [](Model& m) { m.focus = focus::focusJobs; }},
      {"ShiftTabWrapsBack", none, "shift+tab", [](Model& m) { m.focus = focus::focusLower; }},

      {"EnterPins", none, "enter",
       [](Model& m) {
         // Enter toggles the pin of the selected job "b" and bumps the generation, both when
         // pinning and when unpinning. The pin of "c" is left alone.
         m.pinned["b"] = true;
         m.gen = 6;
       }},
      {"EnterUnpins",
       [](Model& m) {
         m.pinned = {{"b", true}, {"c", true}};
       },
       "enter",
       [](Model& m) {
         m.pinned.erase("b");
         m.gen = 6;
       }},
      {"EnterWithNoJobs", noJobs, "enter", none},

      {"LeftPans", none, "left", [](Model& m) { m = panChart(std::move(m), -0.2); }},
      {"BracketPans", none, "[", [](Model& m) { m = panChart(std::move(m), -0.2); }},
      {"RightPans", none, "right", [](Model& m) { m = panChart(std::move(m), 0.2); }},
      {"CloseBracketPans", none, "]", [](Model& m) { m = panChart(std::move(m), 0.2); }},
      {"PlusZoomsIn", none, "+", [](Model& m) { m = zoomChart(std::move(m), 0.6); }},
      {"EqualsZoomsIn", none, "=", [](Model& m) { m = zoomChart(std::move(m), 0.6); }},
      {"PgUpZoomsIn", none, "pgup", [](Model& m) { m = zoomChart(std::move(m), 0.6); }},
      {"MinusZoomsOut", none, "-", [](Model& m) { m = zoomChart(std::move(m), 1.7); }},
      {"UnderscoreZoomsOut", none, "_", [](Model& m) { m = zoomChart(std::move(m), 1.7); }},
      {"PgDownZoomsOut", none, "pgdown", [](Model& m) { m = zoomChart(std::move(m), 1.7); }},
      {"ZoomIgnoresKeyboardFocus", focusOn(focus::focusLower), "+",
       [](Model& m) { m = zoomChart(std::move(m), 0.6); }},
      {"LiveTailResets", zoomed, "t",
       [](Model& m) {
         // Turning live tail on drops every saved view and crosshair at once, not just those of
         // the focused chart.
         m.liveTail = true;
         m.views.clear();
         m.crosshair.clear();
       }},

      {"EventsClose", none, "e",
       [](Model& m) {
         // Every lower-pane toggle resets lowerScroll to 0. Closing the logs or switching away
         // from them also clears logLoading.
         m.showEvents = false;
         m.lowerScroll = 0;
       }},
      {"EventsOpenClosingLogs", logsLoading, "e",
       [](Model& m) {
         m.showEvents = true;
         m.showLogs = false;
         m.lowerScroll = 0;
       }},
      {"SlowestOpenClosingLogsAndLoading", logsLoading, "s",
       [](Model& m) {
         m.showSlowest = true;
         m.showLogs = false;
         m.logLoading = false;
         m.lowerScroll = 0;
       }},
      {"SlowestClose",
       [](Model& m) {
         m.showEvents = false;
         m.showSlowest = true;
       },
       "s",
       [](Model& m) {
         m.showSlowest = false;
         m.lowerScroll = 0;
       }},
      {"LogsOpenClosingEvents", none, "l",
       [](Model& m) {
         m.showEvents = false;
         m.showLogs = true;
         // Opening the logs sets logLoading and returns a Task that fetches the tail. With no jobs
         // the flags are set the same way, but no command is returned.
         m.logLoading = true;
         m.lowerScroll = 0;
       },
       Cmd::Kind::Task},
      {"LogsClose", logsLoading, "l",
       [](Model& m) {
         m.showLogs = false;
         m.logLoading = false;
         m.lowerScroll = 0;
       }},
      {"LogsOpenWithNoJobAsksForNothing", noJobs, "l",
       [](Model& m) {
         m.showEvents = false;
         m.showLogs = true;
         m.logLoading = true;
         m.lowerScroll = 0;
       }},
  };
  return t;
}

TEST(HandleKey, EveryRowOfTheKeyTable) {
  for (const KeyCase& c : keyTable()) {
    SCOPED_TRACE(c.name);
    Model before = dashboard();
    c.setup(before);
    Model want = before;
    c.effect(want);

    // before is passed by copy, not moved, because the trace and the expected model were built
    // from the same setup.
    auto [after, cmd] = handleKey(before, tui::KeyMsg{c.key});
    EXPECT_EQ(keyState(after), keyState(want));
    EXPECT_EQ(cmd.kind(), c.cmd);
  }
}

// The zoom and pan rows compare against the chart-window functions; they
// only prove the routing if those functions change something here.
TEST(HandleKey, ZoomAndPanRowsAreNotVacuous) {
  // If zoomChart or panChart left this dashboard unchanged, every zoom and pan row would pass even
  // for a key that does nothing.
  const Model m = dashboard();
  EXPECT_NE(keyState(zoomChart(m, 0.6)), keyState(m));
  EXPECT_NE(keyState(panChart(m, 0.2)), keyState(m));
}

TEST(HandleKey, OpeningLogsAsksForTheSelectedJobsTailUnderTheCurrentGeneration) {
  auto [m, cmd] = handleKey(dashboard(), tui::KeyMsg{"l"});
  ASSERT_EQ(cmd.kind(), Cmd::Kind::Task);
  // runCmd runs the task. The resulting message carries Gen 5, the generation when the key was
  // pressed, and the ID of the selected job "b".
  const std::optional<Msg> tailMsg = runCmd(cmd);
  const auto* tail = as<logTailMsg>(tailMsg);
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(tail->Gen, 5);
  EXPECT_EQ(tail->JobID, "b");
}

Model press(Model m, const std::vector<std::string>& keys) {
  for (const auto& k : keys) m = handleKey(std::move(m), tui::KeyMsg{k}).first;
  return m;
}

TEST(HandleKey, Sequences) {
  EXPECT_EQ(press(dashboard(), {"tab", "tab", "tab"}).focus, focus::focusJobs);
  EXPECT_EQ(press(dashboard(), {"shift+tab", "shift+tab", "shift+tab"}).focus, focus::focusJobs);

  Model scrolled = dashboard();
  scrolled.focus = focus::focusLower;
  scrolled.lowerScroll = 0;
  // Ten ups from 0 give 10 and three downs give 7, so no cap is reached at 10 lines back.
  scrolled = press(std::move(scrolled), std::vector<std::string>(10, "up"));
  scrolled = press(std::move(scrolled), {"down", "down", "down"});
  EXPECT_EQ(scrolled.lowerScroll, 7);

  // Enter pins and then unpins "b". Each press bumps the generation, giving 5 to 7, and the map
  // ends up empty, not holding false.
  Model pinned = press(dashboard(), {"enter", "enter"});
  EXPECT_TRUE(pinned.pinned.empty());
  EXPECT_EQ(pinned.gen, 7);

  // Focus changes keep the chart focus and the scroll offset.
  Model cycled = press(dashboard(), {"tab", "tab"});
  EXPECT_EQ(cycled.chartFocus, 1);
  EXPECT_EQ(cycled.lowerScroll, 3);
}

}  // namespace
}  // namespace orvik::monitor
