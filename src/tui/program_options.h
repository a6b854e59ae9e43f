#pragma once
// How a program loop is run.

#include <chrono>
#include <cstddef>
#include <optional>

#include "tui/color_profile.h"

namespace orvik::tui {

class Renderer;

struct ProgramOptions {
  int inputFd = 0;
  int outputFd = 1;

  // Headless: no terminal is needed or touched and no signal handlers are
  // installed. Views go to `renderer` (dropped when it is null), input is
  // read from `inputFd` unless it is negative, and the window has the size
  // below. For tests.
  bool headless = false;
  Renderer* renderer = nullptr;
  int width = 80;
  int height = 24;

  // The profile frames are reduced to; by default taken from the
  // environment (DetectColorProfile).
  std::optional<ColorProfile> colorProfile;
  // Where the runtime reads NO_COLOR, COLORTERM, TERM and COLORFGBG; the
  // process environment when empty.
  EnvLookup env;
  // The colours of a terminal type's terminfo entry; the terminfo database
  // (TerminfoColorCount) when empty.
  TerminfoColors terminfo;
  // Whether rows that moved together are moved with the terminal's scroll
  // region; by default when the terminfo entry has one, or there is none.
  std::optional<bool> scrollRegion;
  // Background threads for the commands' work.
  std::size_t workers = 4;
  // Least time between two frames (about 60 per second).
  std::chrono::nanoseconds frameInterval = std::chrono::microseconds(16667);
  // With a terminal, ctrl+z suspends the program instead of reaching Update.
  bool suspendKey = true;
};

}  // namespace orvik::tui
