#pragma once
// The messages the runtime delivers to a model's Update, and the variant that
// an application extends with its own message types.

#include <cstdint>
#include <string>
#include <variant>

#include "tui/color_profile.h"

namespace orvik::tui {

// The terminal's size in cells; sent once at start and after every resize.
struct WindowSizeMsg {
  int width = 0;
  int height = 0;
};

// One key press. `text` is the key text: what was typed when that is not a
// single space, otherwise modifier prefixes ("ctrl+", "alt+", "shift+") and
// the key's name: "up", "pgdown", "f5", "tab", "shift+tab", "enter",
// "backspace", "esc", "space", "ctrl+c", "alt+x", ...
struct KeyMsg {
  std::string text;
  std::string Text() const { return text; }
};

enum class MouseButton {
  None,
  Left,
  Middle,
  Right,
  WheelUp,
  WheelDown,
  WheelLeft,
  WheelRight,
  Other
};
enum class MouseAction { Press, Release, Motion };

struct MouseMsg {
  int x = 0;  // cell column, 0 at the left edge
  int y = 0;  // cell row, 0 at the top
  MouseButton button = MouseButton::None;
  MouseAction action = MouseAction::Press;
  bool shift = false;
  bool alt = false;
  bool ctrl = false;

  bool IsWheel() const {
    return button == MouseButton::WheelUp || button == MouseButton::WheelDown ||
           button == MouseButton::WheelLeft || button == MouseButton::WheelRight;
  }
};

// The terminal's answer to the background colour query, scaled to 8 bits per
// channel, or black or white from COLORFGBG for a terminal that does not
// answer (background_fallback.h). `ok` is false when the answer could not be
// read. `unanswered`: no answer came in time and COLORFGBG names nothing, so
// the background is not known (ok is false too).
struct BackgroundColorMsg {
  bool ok = false;
  std::uint8_t r = 0, g = 0, b = 0;
  bool unanswered = false;
};

// Text pasted into the terminal, delivered whole so that nothing in it can
// act as a key. Longer pastes are cut to PasteMsg's limit.
struct PasteMsg {
  std::string text;
};

// A run of typed characters (key presses that each type one printable
// character, the space bar included), delivered as one message instead of a
// key message each, to a model that asks for that (program.h).
struct TypedTextMsg {
  std::string text;
};

// The colour profile the frames are reduced to; sent once at start.
// With it, whether the terminal's font is the Linux console's, which lacks
// braille and rounded corners (ConsoleFontType, terminal.h).
struct ColorProfileMsg {
  ColorProfile profile = ColorProfile::Ansi16;
  bool consoleFont = false;
};

// Ends the program loop. Delivered by Cmd::Quit, or returned by a task.
struct QuitMsg {};

template <class... App>
using Msg = std::variant<WindowSizeMsg, KeyMsg, MouseMsg, BackgroundColorMsg, ColorProfileMsg,
                         QuitMsg, PasteMsg, TypedTextMsg, App...>;

}  // namespace orvik::tui
