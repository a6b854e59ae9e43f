#pragma once
// Turns successive views into the bytes that bring the terminal from the
// last view to the next: mode switches, then the changed lines only (of a
// line that kept some of its cells, only the runs of changed cells, unless
// the whole line costs fewer bytes), inside one synchronized update. Rows
// that moved together are moved by the terminal's scroll region where it has
// one.

#include <string>
#include <string_view>
#include <vector>

#include "tui/color_profile.h"
#include "tui/line_diff.h"
#include "tui/view.h"

namespace orvik::tui {

class FrameEncoder {
 public:
  // Lines below row `height` are not drawn (0: no limit). Lines wider than
  // the window are left to the terminal, which the session keeps from
  // wrapping them.
  // With `scrollRegion`, rows that moved up or down together (a log that
  // gained lines) are moved on the screen instead of being written again.
  FrameEncoder(ColorProfile profile, int height, bool scrollRegion = false);

  // The window changed size: the next frame is drawn in full.
  void Resize(int height);
  // The screen's content and modes are unknown (after the terminal was given
  // back and taken again): modes are taken as the defaults (main screen,
  // mouse off) and the next frame is drawn in full.
  void Invalidate();

  // Appends to `out` what turns the screen into `view`; appends nothing at
  // all when the view shows the same as the last one.
  void Encode(const View& view, std::string& out);

  ColorProfile profile() const { return profile_; }

 private:
  void encodeModes(const View& view, std::string& out);
  void encodeLines(std::string_view content, std::string& out);
  void encodeLine(std::size_t row, std::string_view line);

  ColorProfile profile_;
  int height_;
  bool scrollRegion_;
  bool altScreen_ = false;
  MouseMode mouse_ = MouseMode::None;
  bool repaint_ = true;
  std::string content_;                 // the last view's text
  std::vector<std::string> lines_;      // what each row shows, colours reduced
  std::vector<std::string> raw_;        // each row's line as the view gave it
  LineDiffer differ_;                   // the rows' lines as drawn, kept parsed
  std::vector<std::string_view> next_;  // the rows of the view being drawn
  std::string reduced_;                 // scratch for one line
  std::string body_;                    // scratch for the line updates
};

}  // namespace orvik::tui
