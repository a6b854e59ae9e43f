#pragma once
// One tick of the dashboard as the runtime runs it, on this thread: the
// timer's message, the commands' tasks run at once and their messages fed
// back in (the timer is left alone), then a frame.

#include <benchmark/benchmark.h>

#include <optional>
#include <utility>

#include "monitor/model/commands.h"
#include "monitor/model/update.h"
#include "monitor/view/view.h"

namespace orvik::bench {

inline void deliver(monitor::Model& m, const monitor::Cmd& cmd) {
  if (cmd.kind() == monitor::Cmd::Kind::Task) {
    if (std::optional<monitor::Msg> msg = cmd.RunNow()) {
      auto [next, more] = monitor::Update(std::move(m), std::move(*msg));
      m = std::move(next);
      deliver(m, more);
    }
    return;
  }
  for (const monitor::Cmd& child : cmd.children()) deliver(m, child);
}

// The pass, what it asks for next (a follow read, say), and a frame.
inline void tick(monitor::Model& m) {
  auto [next, cmd] = monitor::Update(std::move(m), monitor::Msg(monitor::tickMsg{}));
  m = std::move(next);
  deliver(m, cmd);
  benchmark::DoNotOptimize(monitor::DrawFrame(m));
}

}  // namespace orvik::bench
