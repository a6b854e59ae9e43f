// Detail on zoom, end to end through a Querier: a run far longer than the
// kept points reaches the model batch by batch, its past thinned; a window
// over the thinned part reads that stretch again at full resolution, and
// moving the window on or zooming out drops it.

#include "monitor/model/zoom_detail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"
#include "monitor/model/model_builders.h"
#include "monitor/model/update.h"
#include "monitor/sources/querier.h"

namespace orvik::monitor {
namespace {

using modeltest::as;
using modeltest::runCmd;
using orvik::testing::EventRow;
using orvik::testing::MakeJob;
using orvik::testing::StateHome;
using orvik::testing::TempDir;

// The loss of step i: 10 at step 0, touching 0.001 at step 1000, settling
// just above 0.53.
double lossAt(std::int64_t i) {
  return i == 1000 ? 0.001 : 0.5332 + 9.4668 * std::exp(-static_cast<double>(i) / 200);
}

// Runs every read the command starts and hands its message to the model.
Model deliverReads(Model m, const Cmd& c) {
  std::vector<Cmd> reads;
  if (c.kind() == Cmd::Kind::Task) reads.push_back(c);
  for (const Cmd& child : c.children()) {
    if (child.kind() == Cmd::Kind::Task) reads.push_back(child);
  }
  for (const Cmd& read : reads) {
    std::optional<Msg> msg = runCmd(read);
    if (as<detailMsg>(msg) != nullptr) m = Update(std::move(m), *msg).first;
  }
  return m;
}

// The database and the caught-up model are built once for the suite: a
// run of this length takes seconds to write and to read through.
class ZoomDetailTest : public ::testing::Test {
 protected:
  static constexpr std::int64_t steps = 300000;

  static void SetUpTestSuite() {
    dir_ = new TempDir();
    home_ = new StateHome(dir_->path());
    ORVIK_ASSERT_OK(home_->CreateJobsDB());
    ORVIK_ASSERT_OK(home_->AddJobs({MakeJob("run", "running")}));
    ORVIK_ASSERT_OK(home_->AddEventStream(steps, [](std::int64_t i, EventRow& row) {
      row = orvik::testing::MakeEvent(
          "run", i + 1, "metric",
          "{\"loss\": " + std::to_string(lossAt(i)) + ", \"_step\": " + std::to_string(i) + "}");
    }));
    q_ = new std::shared_ptr<Querier>(NewQuerier(home_->config()));
    caught_ = new Model(catchUp());
  }
  static void TearDownTestSuite() {
    delete caught_;
    (*q_)->Close();
    delete q_;
    delete home_;
    delete dir_;
  }

  // The model once every event went through it, pass after pass.
  static Model catchUp() {
    Model m = New(home_->config(), *q_);
    std::optional<Cmd> pass = modeltest::childOfKind(Init(m), Cmd::Kind::Task);
    // A pass with a backlog starts the next at once; otherwise the timer
    // would, once the first pass listed the job to read.
    for (int passes = 0; pass && passes < 100; ++passes) {
      std::optional<Msg> msg = runCmd(*pass);
      if (as<refreshMsg>(msg) == nullptr) break;
      auto [next, cmd] = Update(std::move(m), *msg);
      m = std::move(next);
      pass = modeltest::childOfKind(cmd, Cmd::Kind::Task);
      const auto it = m.points.find(SeriesKey{"run", "loss"});
      if (!pass && (it == m.points.end() || it->second.TotalCount() < steps)) {
        auto [ticked, refresh] = Update(std::move(m), Msg(tickMsg{}));
        m = std::move(ticked);
        pass = modeltest::childOfKind(refresh, Cmd::Kind::Task);
      }
    }
    return m;
  }

  static Model caughtUp() { return *caught_; }

  static inline TempDir* dir_ = nullptr;
  static inline StateHome* home_ = nullptr;
  static inline std::shared_ptr<Querier>* q_ = nullptr;
  static inline Model* caught_ = nullptr;
};

TEST_F(ZoomDetailTest, AWindowOverTheThinnedPastReadsItAgainAndDropsItWhenItMoves) {
  Model m = caughtUp();
  const SeriesKey key{"run", "loss"};
  const StoredSeries& s = m.points.at(key);
  ASSERT_EQ(s.TotalCount(), steps);
  EXPECT_EQ(static_cast<std::int64_t>(s.size()), m.cfg.SeriesCap);
  ASSERT_FALSE(s.History().empty());
  EXPECT_EQ(s.History().Buckets().front().firstX, 0);
  EXPECT_EQ(heldDetail(m, key, 900, 1100), nullptr);

  // Zoomed to steps 900-1100: the next message starts the read.
  m.views["loss"] = {900, 1100};
  auto [zoomed, reads] = Update(std::move(m), Msg(tui::WindowSizeMsg{120, 40}));
  ASSERT_TRUE(reads);
  m = deliverReads(std::move(zoomed), reads);
  const SeriesDetail* d = heldDetail(m, key, 900, 1100);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->Points.size(), 201u);
  for (std::size_t i = 0; i < d->Points.size(); ++i) {
    EXPECT_EQ(d->Points[i].X, 900.0 + static_cast<double>(i));
  }
  EXPECT_NEAR(d->Points[100].Y, 0.001, 1e-9);
  // Asked and held: nothing is read twice.
  EXPECT_TRUE(wantedDetail(m).empty());

  // A read that comes back after its window moved on is dropped.
  m.views["loss"] = {800, 1000};
  auto [moved, readsAgain] = Update(std::move(m), Msg(tui::WindowSizeMsg{120, 40}));
  m = std::move(moved);
  EXPECT_EQ(heldDetail(m, key, 900, 1100), nullptr);
  ASSERT_TRUE(readsAgain);
  m.views["loss"] = {700, 900};
  m = deliverReads(std::move(m), readsAgain);
  EXPECT_TRUE(m.detail.held.empty());

  // Zoomed out: the detail goes.
  m.views.clear();
  m = Update(std::move(m), Msg(tui::WindowSizeMsg{120, 40})).first;
  EXPECT_TRUE(m.detail.held.empty());
  EXPECT_TRUE(m.detail.asked.empty());
}

TEST_F(ZoomDetailTest, FallbackModeReadsNothingAgain) {
  Model m = caughtUp();
  m.mode = "fallback";
  m.views["loss"] = {900, 1100};
  auto [next, cmd] = Update(std::move(m), Msg(tui::WindowSizeMsg{120, 40}));
  EXPECT_FALSE(cmd);
  EXPECT_TRUE(next.detail.asked.empty());
}

}  // namespace
}  // namespace orvik::monitor
