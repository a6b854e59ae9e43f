#pragma once
// Every colour the panels draw with, one palette per kind of terminal: a
// dark or a light background in 24-bit colour, a background that never made
// itself known, and the same three for a terminal of 8 or 16 colours, whose
// palettes are made of its own colours rather than the nearest ones to the
// 24-bit palettes (xterm's yellow and grey are nearly white, its blue nearly
// black).

#include <array>

#include "monitor/model/palette.h"
#include "tui/color.h"

namespace orvik::monitor {

// The background the colours are chosen for, and what the terminal can
// show. On an unknown background every colour reads on black and on white
// alike; titles and marks are the terminal's default foreground.
struct Theme {
  bool dark = false;
  bool unknown = false;
  // A terminal of 8 or 16 colours.
  bool basic = false;
  // The Linux console's font: no braille, no rounded corners.
  bool console = false;

  // A known background, dark or light.
  Theme(bool dark) : dark(dark) {}  // NOLINT(google-explicit-constructor)
  static Theme Unknown() {
    Theme t(false);
    t.unknown = true;
    return t;
  }
};

// A colour for each status a job can have; `other` for any other text.
struct StatusColors {
  tui::Color failed, running, orphaned, cancelled, completed, other;
};

// A job's line and legend: a foreground, on a background of its own where a
// terminal has too few colours that read on its background (bg unset: the
// terminal's).
struct SlotColors {
  tui::Color fg;
  tui::Color bg;
};

struct Palette {
  // Frames and rules, and the text in a frame that has no colour of its own.
  tui::Color border;
  tui::Color title;  // panel titles, always bold
  tui::Color mark;   // chart marks: the selected job's value, the crosshair
  tui::Color statusLineFg, statusLineBg;
  // The selected job's block in the jobs panel.
  tui::Color selectedFg, selectedBg;
  bool selectedBold = true;
  StatusColors status;  // jobs, metrics, values that are not finite
  StatusColors badges;  // the header's counts
  // Stalled and diverged marks, the header's attention figure.
  tui::Color attention;
  // Search matches in the lower pane: the current one and the others.
  tui::Color matchFg, currentMatchBg, matchBg;
  std::array<SlotColors, NumPaletteSlots> slots;
  // Slots 0 .. distinctSlots-1 have colours of their own; the rest repeat.
  int distinctSlots = NumPaletteSlots;
};

const Palette& paletteOf(Theme theme);

}  // namespace orvik::monitor
