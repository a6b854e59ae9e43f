/*
 * Tests the saved settings: applying Preferences to a model and reading them back, a chosen theme
 * against the terminal's background answer, chart heights and the lower pane through computeLayout
 * and the "g" and "p" keys, and saving with "S". Saving goes through the SettingsStore held in the
 * model's choices. handleKey only returns a command, the store is written when that command runs,
 * and its result comes back as a settingsSavedMsg that Update turns into a note.
 */
#include "monitor/model/preferences.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model_builders.h"
#include "monitor/model/keys.h"
#include "monitor/model/layout.h"
#include "monitor/model/update.h"

namespace orvik::monitor {
namespace {

using modeltest::as;
using modeltest::modelWith;
using modeltest::runCmd;

// Fills in every field, so the round trip below covers each of them.
Preferences everythingSet() {
  Preferences p;
  p.theme = ThemeChoice::Light;
  p.chartHeight = ChartHeight::Taller;
  p.lowerPane = false;
  p.metricOrder = {"lr", "acc"};
  p.hiddenMetrics = {"loss"};
  p.progressLast = true;
  p.smoothing = 2;
  p.logMetrics = {"acc", "lr"};
  p.xAxis = XAxisChoice::Clock;
  p.bell = true;
  p.notifyCommand = "notify";
  p.homes = {"/data/a", "gpu1:/srv/h"};
  return p;
}

TEST(Preferences, WhatIsAppliedIsWhatIsSaved) {
  // Both the default and the fully set preferences must come back unchanged from preferencesOf.
  for (const Preferences& p : {Preferences{}, everythingSet()}) {
    Model m = modelWith();
    applyPreferences(m, p);
    EXPECT_EQ(preferencesOf(m), p);
  }
}

// A chosen theme settles the background at once and outlasts the terminal's
// answer; "auto" waits for the answer.
TEST(Preferences, AChosenThemeStandsWhateverTheTerminalSays) {
  const tui::BackgroundColorMsg black{true, 0, 0, 0, false};
  struct Case {
    ThemeChoice theme;
    BackgroundState before;
    bool dark;
  };
  // Light and Dark mark the background Known at once and keep their darkness after the black
  // answer. Auto starts as Awaited and then takes dark from the answer.
  for (const Case& c : {Case{ThemeChoice::Light, BackgroundState::Known, false},
                        Case{ThemeChoice::Dark, BackgroundState::Known, true},
                        Case{ThemeChoice::Auto, BackgroundState::Awaited, true}}) {
    Model m = modelWith();
    Preferences p;
    p.theme = c.theme;
    applyPreferences(m, p);
    EXPECT_EQ(m.background, c.before);
    m = Update(std::move(m), black).first;
    EXPECT_EQ(m.dark, c.dark);
    EXPECT_EQ(m.background, BackgroundState::Known);
  }
}

// A model of w × h with four metrics and a job, so the lower pane may hide.
Model sizedWithJob(int w, int h, ChartHeight height, bool lowerHidden = false) {
  // The job matters: with no jobs listed the layout keeps the lower pane even when it is hidden.
  Model m = modelWith(modeltest::jobsNamed({"j1"}));
  m.width = w;
  m.height = h;
  m.ready = true;
  m.metrics = {"a", "b", "c", "d"};
  m.choices.chartHeight = height;
  m.choices.lowerHidden = lowerHidden;
  return m;
}

struct HeightCase {
  std::string name;
  ChartHeight height;
  bool lowerHidden;
  std::vector<int> cellHeights;  // of the cells shown, top to bottom
};

class ChartHeights : public ::testing::TestWithParam<HeightCase> {};

TEST_P(ChartHeights, At160x48) {
  const HeightCase& c = GetParam();
  const layout l = computeLayout(sizedWithJob(160, 48, c.height, c.lowerHidden));
  std::vector<int> got;
  for (const chartRect& cr : l.charts) got.push_back(cr.h);
  EXPECT_EQ(got, c.cellHeights);
  // The cells start at the area's top and leave a row for the notice.
  ASSERT_FALSE(l.charts.empty());
  EXPECT_EQ(l.charts.front().y, l.chartsArea.y);
  EXPECT_LT(l.charts.back().y + l.charts.back().h, l.chartsArea.y + l.chartsArea.h);
}

// At 160x48 with four metrics, Grid fits all four 5-row cells, Tall two of 10 rows and Taller one
// of 21. With the lower pane hidden, Tall fits three of 12 rows and Taller two of 18.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChartHeights,
    ::testing::Values(HeightCase{"Grid", ChartHeight::Grid, false, {5, 5, 5, 5}},
                      HeightCase{"Tall", ChartHeight::Tall, false, {10, 10}},
                      HeightCase{"Taller", ChartHeight::Taller, false, {21}},
                      HeightCase{"TallWithoutLowerPane", ChartHeight::Tall, true, {12, 12, 12}},
                      HeightCase{"TallerWithoutLowerPane", ChartHeight::Taller, true, {18, 18}}),
    [](const auto& info) { return info.param.name; });

TEST(ChartHeights, AnAreaLowerThanTheCellTakesOneCell) {
  // At 20 rows the chart area is lower than a Taller cell, yet one cell is still laid out, shrunk
  // to fit inside the area.
  Model m = sizedWithJob(160, 20, ChartHeight::Taller);
  const layout l = computeLayout(m);
  ASSERT_EQ(l.charts.size(), 1u);
  EXPECT_LE(l.charts[0].h, l.chartsArea.h);
}

TEST(ChartHeights, GCyclesThroughTheThree) {
  Model m = sizedWithJob(160, 48, ChartHeight::Grid);
  // Each "g" steps Grid, Tall, Taller and back to Grid.
  for (ChartHeight want : {ChartHeight::Tall, ChartHeight::Taller, ChartHeight::Grid}) {
    m = handleKey(std::move(m), tui::KeyMsg{"g"}).first;
    EXPECT_EQ(m.choices.chartHeight, want);
  }
}

TEST(LowerPane, HiddenItGivesItsRowsToTheBody) {
  const layout shown = computeLayout(sizedWithJob(160, 48, ChartHeight::Grid));
  // "p" hides the pane: it keeps the full width at row 46 with no height, and the body, still
  // starting at the same row, grows to 38 rows.
  Model m = handleKey(sizedWithJob(160, 48, ChartHeight::Grid), tui::KeyMsg{"p"}).first;
  const layout hidden = computeLayout(m);
  EXPECT_EQ(hidden.lower.h, 0);
  EXPECT_EQ(hidden.lower.w, 160) << "the status bar keeps its width";
  EXPECT_EQ(hidden.lower.y, 46);
  EXPECT_EQ(hidden.body.y, shown.body.y);
  EXPECT_EQ(hidden.body.h, 48 - 2 - 1 - 7);
  EXPECT_GT(hidden.charts.front().h, shown.charts.front().h);

  // The help and the message that there are no jobs still have the pane.
  m.help = true;
  // lowerHidden stays set here; the open help alone brings the pane back, and then so does an
  // empty job list.
  EXPECT_EQ(computeLayout(m).lower, shown.lower);
  m.help = false;
  m.jobs.clear();
  EXPECT_EQ(computeLayout(m).lower, shown.lower);
}

TEST(LowerPane, AHiddenPaneTakesNoFocus) {
  Model m = sizedWithJob(160, 48, ChartHeight::Grid);
  m.focus = focus::focusLower;
  // Hiding the pane moves a focus that was on it to the jobs panel.
  m = handleKey(std::move(m), tui::KeyMsg{"p"}).first;
  EXPECT_EQ(m.focus, focus::focusJobs);
  // Cycling two steps forward and two back never lands on the hidden pane.
  for (const char* key : {"tab", "tab", "shift+tab", "shift+tab"}) {
    m = handleKey(std::move(m), tui::KeyMsg{key}).first;
    EXPECT_NE(m.focus, focus::focusLower) << key;
  }
  m = handleKey(std::move(m), tui::KeyMsg{"p"}).first;
  // Once the pane is shown again, shift+tab from the jobs panel goes onto it.
  m = handleKey(std::move(m), tui::KeyMsg{"shift+tab"}).first;
  EXPECT_EQ(m.focus, focus::focusLower);
}

class RecordingStore : public SettingsStore {
 public:
  // Records every preferences value Save receives and answers each call with the same fixed
  // status.
  explicit RecordingStore(Status answer) : answer_(std::move(answer)) {}
  Status Save(const Preferences& prefs) override {
    saved.push_back(prefs);
    return answer_;
  }
  std::vector<Preferences> saved;

 private:
  Status answer_;
};

TEST(SaveSettings, SavesTheModelsPreferencesAndSaysHow) {
  struct Case {
    Status answer;
    std::string note;
  };
  for (const Case& c : {Case{Status::Ok(), "settings saved"},
                        Case{Error("disk full"), "settings not saved: disk full"}}) {
    Model m = sizedWithJob(160, 48, ChartHeight::Tall);
    auto store = std::make_shared<RecordingStore>(c.answer);
    m.choices.store = store;
    // "S" only returns the save command, and the store is written when runCmd runs it on this
    // thread.
    auto [next, cmd] = handleKey(std::move(m), tui::KeyMsg{"S"});
    EXPECT_TRUE(store->saved.empty()) << "written on a background task, not in Update";
    const auto msg = runCmd(cmd);
    ASSERT_NE(as<settingsSavedMsg>(msg), nullptr);
    ASSERT_EQ(store->saved.size(), 1u);
    EXPECT_EQ(store->saved[0].chartHeight, ChartHeight::Tall);
    // Update turns the settingsSavedMsg into the note, with the store's error text appended when
    // the save fails.
    next = Update(std::move(next), *msg).first;
    EXPECT_EQ(next.choices.note, c.note);
    // The next key clears the note.
    next = handleKey(std::move(next), tui::KeyMsg{"j"}).first;
    EXPECT_TRUE(next.choices.note.empty());
  }
}

TEST(SaveSettings, WithoutAFileNothingIsAsked) {
  // With no store set, "S" returns no command and writes a not-saved note straight into the model.
  auto [m, cmd] = handleKey(sizedWithJob(160, 48, ChartHeight::Grid), tui::KeyMsg{"S"});
  EXPECT_FALSE(cmd);
  EXPECT_NE(m.choices.note.find("not saved"), std::string::npos);
}

}  // namespace
}  // namespace orvik::monitor
