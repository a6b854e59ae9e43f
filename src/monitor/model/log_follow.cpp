#include "monitor/model/log_follow.h"

#include <variant>
#include <vector>

#include "monitor/model/commands.h"

namespace orvik::monitor {

void toggleFollow(Model& m) {
  if (!m.showLogs) return;
  m.follow.on = !m.follow.on;
}

bool followLive(const Model& m) {
  return m.follow.on && m.showLogs && m.lowerScroll == 0;
}

FollowProbe probeFollow(const Model& m, const Msg& msg) {
  FollowProbe p;
  p.selected = m.selectedJobID();
  p.live = followLive(m);
  if (const auto* r = std::get_if<refreshMsg>(&msg)) p.passApplied = r->Gen == m.gen;
  p.tailArrived = std::holds_alternative<logTailMsg>(msg);
  return p;
}

std::pair<Model, Cmd> followAfter(const FollowProbe& before, Model m, Cmd next) {
  if (before.tailArrived && m.follow.reads > 0) --m.follow.reads;
  if (!m.showLogs) {
    m.follow.on = false;
    m.follow.due = false;
  }
  if (m.quit || !followLive(m)) return {std::move(m), std::move(next)};

  const std::string selected = m.selectedJobID();
  const bool stale = before.tailArrived && m.logTailJob != selected;
  if (!(m.follow.due || before.passApplied || !before.live || before.selected != selected ||
        stale)) {
    return {std::move(m), std::move(next)};
  }
  if (m.follow.reads > 0) {
    m.follow.due = true;
    return {std::move(m), std::move(next)};
  }
  m.follow.due = false;
  Cmd read = logTailCmd(m);
  if (!read) return {std::move(m), std::move(next)};
  ++m.follow.reads;
  std::vector<Cmd> both;
  both.push_back(std::move(next));
  both.push_back(std::move(read));
  return {std::move(m), Cmd::Batch(std::move(both))};
}

}  // namespace orvik::monitor
