#pragma once
// What a model's View hands the runtime: the frame text and the terminal
// modes it wants.

#include <string>

namespace orvik::tui {

enum class MouseMode {
  None,
  CellMotion,  // presses, releases, wheel, and motion while a button is held
  AllMotion,   // the same plus motion with no button held
};

struct View {
  // Lines separated by '\n', styled with SGR sequences. Lines below the
  // window's last row are not drawn.
  std::string content;
  bool altScreen = false;
  MouseMode mouse = MouseMode::None;
};

}  // namespace orvik::tui
