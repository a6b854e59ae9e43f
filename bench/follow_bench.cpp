// The log pane following a log that grows 10 MB a second, beside the same
// dashboard idle; and a frame whose log pane searches 10 000 lines, beside
// the plain frame of the frame budget.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "bench_homes.h"
#include "dashboard_tick.h"
#include "follow_home.h"
#include "model_builder.h"
#include "monitor/model/commands.h"
#include "monitor/model/update.h"
#include "monitor/sources/querier.h"
#include "monitor/view/view.h"
#include "names.h"
#include "paired.h"

namespace orvik::bench {
namespace {

// 10 MB a second is 2.5 MB between two passes of a running job.
constexpr std::int64_t grownPerPass = (10 << 20) / 4;

void followGrowingLog(benchmark::State& state) {
  const std::string home = DataDir() + "/follow-10MBps";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  std::string logPath;
  if (Status s = MakeFollowHome(home, logPath); !s) {
    state.SkipWithError(s.error().message().c_str());
    return;
  }
  {
    // Three passes' worth of steps, as the job writes them.
    std::ofstream out(logPath, std::ios::binary);
    const std::string line = "step 123456 loss=0.1234 acc=0.9876 lr=0.001 tokens/s=51234.5\n";
    for (std::int64_t n = 0; n < 3 * grownPerPass; n += static_cast<std::int64_t>(line.size())) {
      out << line;
    }
  }
  const std::int64_t size = static_cast<std::int64_t>(std::filesystem::file_size(logPath));

  const Config cfg = DefaultConfig(home);
  monitor::Model idle = monitor::New(cfg, monitor::NewQuerier(cfg));
  idle = monitor::Update(std::move(idle), monitor::Msg(tui::WindowSizeMsg{250, 60})).first;
  tick(idle);  // the job list
  tick(idle);
  auto [opened, tail] = monitor::Update(std::move(idle), monitor::Msg(tui::KeyMsg{"l"}));
  idle = std::move(opened);
  deliver(idle, tail);

  monitor::Model following = idle;
  auto [on, read] = monitor::Update(std::move(following), monitor::Msg(tui::KeyMsg{"f"}));
  following = std::move(on);
  deliver(following, read);
  if (following.follow.job.empty() || !following.follow.out.present) {
    state.SkipWithError("the follow read did not arrive");
    return;
  }

  RunPaired(
      state,
      [&] {
        // The log grew by 2.5 MB since the last read.
        following.follow.out.offset = size - grownPerPass;
        tick(following);
      },
      [&] { tick(idle); });
  state.counters["scrollback"] = static_cast<double>(following.follow.lines.size());
}

// The 200-point frame with the log pane following 10 000 lines and a search
// that matches every tenth, beside the same frame with the event pane.
void searchFrame(benchmark::State& state) {
  FixedClock clock;
  ModelShape shape;
  const monitor::Model plain = BuildModel(shape, clock);
  monitor::Model searched = plain;
  searched.showEvents = false;
  searched.showLogs = true;
  searched.focus = monitor::focus::focusLower;
  searched.follow.on = true;
  searched.follow.job = searched.selectedJobID();
  searched.logTailJob = searched.follow.job;
  for (int i = 0; i < 10000; ++i) {
    searched.follow.lines.push_back(
        {i % 2 == 0 ? monitor::LogStream::out : monitor::LogStream::err, false,
         "step " + std::to_string(i) + (i % 10 == 0 ? " eval" : " train") +
             " loss=0.1234 acc=0.9876 lr=0.001 tokens/s=51234.5"});
  }
  searched.search.query = "EVAL";
  searched.search.current = 500;
  RunPaired(
      state, [&] { benchmark::DoNotOptimize(monitor::DrawFrame(searched)); },
      [&] { benchmark::DoNotOptimize(monitor::DrawFrame(plain)); });
}

void registerAll() {
  benchmark::RegisterBenchmark(names::followGrowingLog, followGrowingLog)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2);
  benchmark::RegisterBenchmark(names::searchFrame, searchFrame)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2);
}

const bool registered = (registerAll(), true);

}  // namespace
}  // namespace orvik::bench
