#pragma once
// A model ready to draw whole frames: sized, its background known, its clock
// pinned, and no job yet.

#include <chrono>

#include "config/config.h"
#include "monitor/model/model.h"

namespace orvik::monitor::frametest {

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

}  // namespace orvik::monitor::frametest
