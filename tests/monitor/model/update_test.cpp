// Dispatch of every message: the passes and the timer, the log tail, size
// and background, mouse and keys.

#include "monitor/model/update.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "monitor/model/layout.h"
#include "monitor/model/model_builders.h"
#include "monitor/model/mouse.h"
#include "monitor/model/refresh_state.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using modeltest::as;
using modeltest::busyResult;
using modeltest::collected;
using modeltest::data;
using modeltest::fixedNow;
using modeltest::ids;
using modeltest::jobsNamed;
using modeltest::modelWith;
using modeltest::runCmd;
using ::testing::ElementsAre;

// Init batches two commands in a fixed order: the background colour request first, then a pass
// task whose refreshMsg carries the model's gen, here 2, so the result can later be matched to the
// generation that asked for it.
TEST(Init, AsksForTheBackgroundAndStartsTheFirstPass) {
  Model m = modelWith();
  m.gen = 2;
  Cmd c = Init(m);
  ASSERT_EQ(c.kind(), Cmd::Kind::Batch);
  ASSERT_EQ(c.children().size(), 2u);
  EXPECT_EQ(c.children()[0].kind(), Cmd::Kind::RequestBackgroundColor);
  ASSERT_EQ(c.children()[1].kind(), Cmd::Kind::Task);
  const std::optional<Msg> delivered = runCmd(c.children()[1]);
  const auto* msg = as<refreshMsg>(delivered);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->Gen, 2);
}

// A tick changes none of the refresh data and keeps gen at 3; it only starts a pass, and the
// pass's message is tagged with that current generation.
TEST(Update, TickStartsAPassUnderTheCurrentGeneration) {
  Model m = collected();
  m.gen = 3;
  auto [next, cmd] = Update(m, Msg(tickMsg{fixedNow}));
  EXPECT_EQ(data(next), data(m));
  EXPECT_EQ(next.gen, 3);
  ASSERT_EQ(cmd.kind(), Cmd::Kind::Task);
  const std::optional<Msg> delivered = runCmd(cmd);
  const auto* msg = as<refreshMsg>(delivered);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->Gen, 3);
}

TEST(Update, RefreshOfTheCurrentGenerationIsAppliedAndSchedulesTheTimer) {
  Model m = collected();
  m.gen = 1;
  // collected holds events 1 to 3 for a and busyResult brings 4 to 6, so six events and lastSeq 6
  // show the result appends; metrics come out sorted, acc before loss.
  auto [next, cmd] = Update(m, Msg(refreshMsg{1, busyResult()}));
  EXPECT_THAT(ids(next.jobs), ElementsAre("x", "y"));
  EXPECT_THAT(next.events["a"], ::testing::SizeIs(6));
  EXPECT_EQ(next.lastSeq["a"], 6);
  EXPECT_THAT(next.metrics, ElementsAre("acc", "loss"));
  EXPECT_EQ(next.mode, "fallback");
  EXPECT_EQ(next.lastRefresh, fixedNow);
  EXPECT_EQ(next.gen, 1);
  ASSERT_EQ(cmd.kind(), Cmd::Kind::Tick);
  const std::optional<Msg> fired = runCmd(cmd);
  EXPECT_NE(as<tickMsg>(fired), nullptr);
}

// A result asked for under another selection or pin set must leave no trace,
// and the chain must go on with a pass for the current targets at once.
TEST(Update, RefreshOfAnotherGenerationIsDroppedAndANewPassStartsAtOnce) {
  // Both an older (0) and a newer (2) generation than the model's 1 are dropped, so a match is by
  // equality, not by age.
  for (std::int64_t resultGen : {0, 2}) {
    SCOPED_TRACE(resultGen);
    Model m = collected();
    // The key moves the selection to 1 and bumps gen from 0 to 1 without starting a command of its
    // own.
    auto [moved, keyCmd] = Update(m, Msg(tui::KeyMsg{"down"}));
    ASSERT_EQ(moved.gen, 1);
    ASSERT_FALSE(keyCmd);

    auto [next, cmd] = Update(moved, Msg(refreshMsg{resultGen, busyResult()}));
    // Compared with m from before the key, so neither the key nor the dropped result touched any
    // refresh data.
    EXPECT_EQ(data(next), data(m));
    EXPECT_EQ(next.selected, 1);
    ASSERT_EQ(cmd.kind(), Cmd::Kind::Task);
    const std::optional<Msg> delivered = runCmd(cmd);
    const auto* msg = as<refreshMsg>(delivered);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->Gen, 1);
  }
}

// A log tail is taken only when both its gen equals the model's 4 and its job id equals the
// selected job b; otherwise all four tail fields keep their old values, logLoading included.
TEST(Update, LogTailIsTakenOnlyForTheCurrentGenerationAndSelectedJob) {
  struct Case {
    std::string name;
    std::int64_t gen;
    std::string jobID;
    std::optional<std::string> err;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"CurrentAndSelected", 4, "b", std::nullopt, true},
      {"WithReadError", 4, "b", "stdout: permission denied", true},
      {"OlderGeneration", 3, "b", std::nullopt, false},
      {"NewerGeneration", 5, "b", std::nullopt, false},
      {"OtherJob", 4, "a", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = modelWith(jobsNamed({"a", "b"}));
    m.selected = 1;
    m.gen = 4;
    m.showLogs = true;
    m.logLoading = true;
    m.logTail = {"old"};
    m.logTailJob = "a";
    m.logTailErr = "previous";

    // Err starts unset; an accepted message without an error still replaces the earlier "previous"
    // with an empty string.
    logTailMsg msg{c.gen, c.jobID, {"one", "two"}, std::nullopt};
    if (c.err) msg.Err = Error(*c.err);
    auto [next, cmd] = Update(m, Msg(msg));
    EXPECT_FALSE(cmd);
    if (c.accepted) {
      EXPECT_FALSE(next.logLoading);
      EXPECT_EQ(next.logTailJob, "b");
      EXPECT_THAT(next.logTail, ElementsAre("one", "two"));
      EXPECT_EQ(next.logTailErr, c.err.value_or(""));
    } else {
      EXPECT_TRUE(next.logLoading);
      EXPECT_EQ(next.logTailJob, "a");
      EXPECT_THAT(next.logTail, ElementsAre("old"));
      EXPECT_EQ(next.logTailErr, "previous");
    }
  }
}

TEST(Update, WindowSizeMakesTheModelReady) {
  auto [next, cmd] = Update(modelWith(), Msg(tui::WindowSizeMsg{120, 40}));
  EXPECT_EQ(next.width, 120);
  EXPECT_EQ(next.height, 40);
  EXPECT_TRUE(next.ready);
  EXPECT_FALSE(cmd);
}

// Dark means HSL lightness below one half: grey 127 gives 127/255, under 0.5, so dark; grey 128
// gives 128/255, over it, so light.
TEST(Update, BackgroundColourSetsDarkByHslLightness) {
  struct Case {
    std::string name;
    tui::BackgroundColorMsg bg;
    bool dark;
  };
  // An unreadable answer, with its first field false, still counts as dark and still marks the
  // background Known.
  const std::vector<Case> cases = {
      {"Black", {true, 0, 0, 0}, true},
      {"White", {true, 255, 255, 255}, false},
      {"DarkGrey", {true, 127, 127, 127}, true},
      {"MidGrey", {true, 128, 128, 128}, false},
      // Lightness, not luminance: (max + min) / 2 of pure blue is 0.5.
      {"PureBlue", {true, 0, 0, 255}, false},
      {"Unreadable", {false, 255, 255, 255}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs from both earlier dark values, so the result never depends on what the model
    // held before.
    for (bool before : {false, true}) {
      Model m = modelWith();
      m.dark = before;
      auto [next, cmd] = Update(m, Msg(c.bg));
      EXPECT_EQ(next.dark, c.dark);
      EXPECT_EQ(next.background, BackgroundState::Known);
      EXPECT_FALSE(cmd);
    }
  }
}

// The runtime's word that no answer came and none was announced makes the
// background unknown, unless an answer has already come; an answer after it
// still counts.
TEST(Update, UnansweredBackgroundIsUnknownUntilAnAnswerComes) {
  tui::BackgroundColorMsg unanswered;
  unanswered.unanswered = true;
  const tui::BackgroundColorMsg black{true, 0, 0, 0};

  // The order matters: Awaited turns Unknown with dark false, an answer makes it Known, and a
  // later unanswered word cannot undo a Known state.
  Model m = modelWith();
  EXPECT_EQ(m.background, BackgroundState::Awaited);
  m = Update(std::move(m), Msg(unanswered)).first;
  EXPECT_EQ(m.background, BackgroundState::Unknown);
  EXPECT_FALSE(m.dark);
  m = Update(std::move(m), Msg(black)).first;
  EXPECT_EQ(m.background, BackgroundState::Known);
  EXPECT_TRUE(m.dark);
  m = Update(std::move(m), Msg(unanswered)).first;
  EXPECT_EQ(m.background, BackgroundState::Known);
  EXPECT_TRUE(m.dark);
}

// What a mouse event may change.
struct Pointer {
  int selected;
  std::int64_t gen;
  int chartFocus;
  enum focus focus;
  chartCrosshairs crosshair;
  chartViews views;
  friend bool operator==(const Pointer&, const Pointer&) = default;
};

Pointer pointer(const Model& m) {
  return {m.selected, m.gen, m.chartFocus, m.focus, m.crosshair, m.views};
}

TEST(Update, MousePressesGoToTheHandlersAndTheRestIsIgnored) {
  Model m = modelWith(jobsNamed({"a", "b", "c"}));
  for (const char* name : {"m0", "m1", "m2"}) {
    // Three metrics of job a give the layout charts to hit; chartFocus 2 is a value a click or
    // wheel can visibly move away from.
    m.points[SeriesKey{"a", name}] = {MakePoint("e", 1, 0, 1), MakePoint("e", 2, 10, 2)};
  }
  rebuildMetrics(m);
  m.width = 120;
  m.height = 40;
  m.ready = true;
  m.chartFocus = 2;

  const layout l = computeLayout(m);
  ASSERT_FALSE(l.jobs.empty());
  ASSERT_FALSE(l.charts.empty());
  const int jobX = l.jobs.x + 2;
  // One row below the panel's top plus one job block lands inside the second job's block, so a
  // click there selects job index 1.
  const int jobY = l.jobs.y + 1 + jobBlockHeight;  // the second job's block
  // The centre of the first chart is a point the wheel handler can zoom around.
  const int chartX = l.charts[0].x + l.charts[0].w / 2;
  const int chartY = l.charts[0].y + l.charts[0].h / 2;

  using tui::MouseAction;
  using tui::MouseButton;
  struct Case {
    std::string name;
    tui::MouseMsg msg;
    std::optional<Pointer> expected;  // nullopt: nothing changes
  };
  // The expected snapshots come from calling the handlers directly, so the test checks routing of
  // presses, not what the handlers do; right presses are routed like left ones.
  const std::vector<Case> cases = {
      {"LeftPressClicks",
       {jobX, jobY, MouseButton::Left, MouseAction::Press},
       pointer(handleMouseClick(m, {jobX, jobY, false}))},
      {"RightPressClicks",
       {jobX, jobY, MouseButton::Right, MouseAction::Press},
       pointer(handleMouseClick(m, {jobX, jobY, false}))},
      {"WheelUpZoomsIn",
       {chartX, chartY, MouseButton::WheelUp, MouseAction::Press},
       pointer(handleMouseWheel(m, {chartX, chartY, true}))},
      {"WheelDownZoomsOut",
       {chartX, chartY, MouseButton::WheelDown, MouseAction::Press},
       pointer(handleMouseWheel(m, {chartX, chartY, false}))},
      {"ReleaseIgnored", {jobX, jobY, MouseButton::Left, MouseAction::Release}, std::nullopt},
      {"MotionIgnored", {chartX, chartY, MouseButton::Left, MouseAction::Motion}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [next, cmd] = Update(m, Msg(c.msg));
    EXPECT_FALSE(cmd);
    if (c.expected) {
      // Guards against a vacuous case: were the handler's result equal to the starting model,
      // routing and ignoring could not be told apart.
      EXPECT_NE(*c.expected, pointer(m)) << "the case must change something";
      EXPECT_EQ(pointer(next), *c.expected);
    } else {
      EXPECT_EQ(pointer(next), pointer(m));
    }
  }
}

TEST(Update, KeysGoToTheKeyHandler) {
  // Moving the selection bumps gen to 1 but starts no pass; the chain already pending picks the
  // new generation up.
  auto [next, cmd] = Update(modelWith(jobsNamed({"a", "b"})), Msg(tui::KeyMsg{"down"}));
  EXPECT_EQ(next.selected, 1);
  EXPECT_EQ(next.gen, 1);
  EXPECT_FALSE(cmd);

  // Only the q key quits: it sets quit and returns a Quit command.
  auto [quitting, quit] = Update(modelWith(), Msg(tui::KeyMsg{"q"}));
  EXPECT_TRUE(quitting.quit);
  EXPECT_EQ(quit.kind(), Cmd::Kind::Quit);
}

TEST(Update, RuntimeMessagesChangeNothing) {
  const Model m = collected();
  // A runtime QuitMsg leaves quit unset and returns no command, unlike the q key; an empty
  // ColorProfileMsg changes no data either.
  for (const Msg& msg : {Msg(tui::ColorProfileMsg{}), Msg(tui::QuitMsg{})}) {
    auto [next, cmd] = Update(m, msg);
    EXPECT_EQ(data(next), data(m));
    EXPECT_FALSE(next.quit);
    EXPECT_FALSE(cmd);
  }
}

// What the terminal can show is kept for the view's colours and glyphs.
TEST(Update, ColourProfileAndConsoleFontAreKept) {
  Model m = modelWith();
  // Before any profile message the model assumes TrueColor; the message's second field sets
  // consoleFont.
  EXPECT_EQ(m.profile, tui::ColorProfile::TrueColor);
  m = Update(std::move(m), Msg(tui::ColorProfileMsg{tui::ColorProfile::Ansi8, true})).first;
  EXPECT_EQ(m.profile, tui::ColorProfile::Ansi8);
  EXPECT_TRUE(m.consoleFont);
}

}  // namespace
}  // namespace orvik::monitor
