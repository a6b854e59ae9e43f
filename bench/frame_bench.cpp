// Whole frames at 250 × 60: 100 jobs, 8 of them pinned and charted over 6
// metrics, the event pane open with 2000 events. Beside the frame time: the
// bytes the terminal is sent when only the refresh age changed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model_builder.h"
#include "monitor/model/layout.h"
#include "monitor/view/charts.h"
#include "monitor/view/view.h"
#include "names.h"
#include "paired.h"
#include "tui/frame_encoder.h"

namespace orvik::bench {
namespace {

monitor::Model frameModel(int points, const FixedClock& clock) {
  ModelShape shape;
  shape.eventsPerJob = points;
  return BuildModel(shape, clock);
}

void frames(benchmark::State& state) {
  FixedClock smallClock, bigClock;
  const monitor::Model small = frameModel(200, smallClock);
  const monitor::Model big = frameModel(20000, bigClock);
  RunPaired(
      state, [&] { benchmark::DoNotOptimize(monitor::DrawFrame(big)); },
      [&] { benchmark::DoNotOptimize(monitor::DrawFrame(small)); });
}

// The 20 000-point frame after "m" and "L" (every chart smoothed, the focused
// one on a log axis), against the same frame with the modes off. The
// transforms are built by the first frame and only read after it, as when no
// refresh changed a series.
void framesWithModes(benchmark::State& state) {
  FixedClock clock;
  const monitor::Model plain = frameModel(20000, clock);
  monitor::Model modes = plain;
  modes.modes.transforms = std::make_shared<monitor::SeriesTransformCache>();
  modes.modes.smoothing = 1;
  modes.modes.logMetrics.insert(modes.metrics.at(static_cast<std::size_t>(modes.chartFocus)));
  benchmark::DoNotOptimize(monitor::DrawFrame(modes));
  RunPaired(
      state, [&] { benchmark::DoNotOptimize(monitor::DrawFrame(modes)); },
      [&] { benchmark::DoNotOptimize(monitor::DrawFrame(plain)); });
  state.counters["transforms"] = static_cast<double>(modes.modes.transforms->Builds());
}

// The log pane instead of the events: 400 lines of the selected job.
void frameWithLogs(benchmark::State& state) {
  FixedClock clock;
  monitor::Model m = frameModel(200, clock);
  m.showEvents = false;
  m.showLogs = true;
  m.logTailJob = m.selectedJobID();
  for (int i = 0; i < 400; ++i) {
    m.logTail.push_back("[stdout] step " + std::to_string(i) +
                        " loss=0.1234 acc=0.9876 lr=0.001 tokens/s=51234.5");
  }
  for (auto _ : state) benchmark::DoNotOptimize(monitor::DrawFrame(m));
}

void chartsOnly(benchmark::State& state) {
  FixedClock clock;
  const monitor::Model m = frameModel(20000, clock);
  for (auto _ : state) {
    const monitor::layout l = monitor::computeLayout(m);
    benchmark::DoNotOptimize(monitor::renderCharts(m, l));
  }
}

// The floor under any frame of this model: one walk over every stored point
// of the charted series, reading x and y.
void onePass(benchmark::State& state) {
  FixedClock clock;
  const monitor::Model m = frameModel(20000, clock);
  for (auto _ : state) {
    double sum = 0;
    for (const auto& [key, pts] : m.points) {
      for (const monitor::Point& p : pts) sum += p.X + p.Y;
    }
    benchmark::DoNotOptimize(sum);
  }
}

// Two frames as the idle program draws them one tick apart: the refresh age
// reads 4ms in the first and 13ms in the second, nothing else changes.
void ageOnlyFrame(benchmark::State& state) {
  FixedClock clock;
  monitor::Model m = frameModel(200, clock);
  m.lastRefresh = *clock.at;
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tui::FrameEncoder enc(tui::ColorProfile::TrueColor, m.height);
    std::string out;
    *clock.at = m.lastRefresh + std::chrono::milliseconds(4);
    enc.Encode(monitor::DrawFrame(m), out);
    *clock.at = m.lastRefresh + std::chrono::milliseconds(13);
    const tui::View next = monitor::DrawFrame(m);
    out.clear();
    state.ResumeTiming();
    enc.Encode(next, out);
    bytes = out.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The dashboard following running jobs at 160 × 48: each refresh brings one
// point of every charted series and a quarter second of age, and its frame is
// drawn and encoded as the terminal is sent it. The models are made before the
// timing; a round is 40 refreshes, after one frame that fills the screen.
void followFrames(benchmark::State& state) {
  constexpr int refreshes = 40;
  FixedClock clock;
  const ModelShape shape = FollowingShape();
  std::vector<monitor::Model> models{BuildModel(shape, clock)};
  std::vector<std::chrono::system_clock::time_point> times{*clock.at};
  for (int i = 1; i <= refreshes; ++i) {
    models.push_back(AdvanceModel(models.back(), shape, clock, shape.eventsPerJob + i));
    times.push_back(*clock.at);
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tui::FrameEncoder enc(tui::ColorProfile::TrueColor, shape.height, /*scrollRegion=*/true);
    std::string out;
    *clock.at = times.front();
    enc.Encode(monitor::DrawFrame(models.front()), out);
    bytes = 0;
    state.ResumeTiming();
    for (int i = 1; i <= refreshes; ++i) {
      *clock.at = times[static_cast<std::size_t>(i)];
      out.clear();
      enc.Encode(monitor::DrawFrame(models[static_cast<std::size_t>(i)]), out);
      bytes += out.size();
    }
  }
  state.counters["refreshes"] = refreshes;
  state.counters["bytes"] = static_cast<double>(bytes) / refreshes;
}

void registerAll() {
  benchmark::RegisterBenchmark(names::frames, frames)->Unit(benchmark::kMillisecond)->MinTime(3);
  benchmark::RegisterBenchmark(names::modesFrame, framesWithModes)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(3);
  benchmark::RegisterBenchmark("view/frame_log_pane_400_lines", frameWithLogs)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("view/render_charts_20000_points", chartsOnly)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("view/one_walk_over_20000_point_series", onePass)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("view/follow_40_refreshes_160x48_drawn_and_encoded", followFrames)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(names::ageOnlyFrame, ageOnlyFrame)
      ->Unit(benchmark::kMicrosecond)
      ->Iterations(20);
}

const bool registered = (registerAll(), true);

}  // namespace
}  // namespace orvik::bench
