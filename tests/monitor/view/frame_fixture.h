#pragma once
// A model ready to draw whole frames: sized, its background known, its clock
// pinned, and no job yet; and the plain lines of the frame a model draws.

#include <chrono>
#include <string>
#include <vector>

#include "config/config.h"
#include "monitor/model/model.h"
#include "monitor/view/plain_text.h"
#include "monitor/view/view.h"

namespace orvik::monitor::frametest {

// 2024-05-01T12:00:00Z
inline const std::chrono::system_clock::time_point fixedNow{std::chrono::seconds(1714564800)};

inline Model sized(int w, int h) {
  Model m = New(Config{}, nullptr);
  m.now = [] { return fixedNow; };
  m.width = w;
  m.height = h;
  m.ready = true;
  m.background = BackgroundState::Known;
  return m;
}

inline std::vector<std::string> frame(const Model& m) {
  return plain::plainLines(render(m));
}

}  // namespace orvik::monitor::frametest
