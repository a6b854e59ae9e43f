#pragma once
// Text styles: bold, faint, colours and a maximum width, applied line by line.

#include <string>
#include <string_view>

#include "tui/color.h"

namespace orvik::tui {

// An immutable value; every setter returns a changed copy.
//
// Render wraps each line of a text (lines split at "\n") in the style's SGR
// sequences (ESC[1m bold, ESC[2m faint, ESC[38;2;r;g;bm foreground,
// ESC[48;2;r;g;bm background, ESC[3Xm/ESC[9Xm and ESC[4Xm/ESC[10Xm for a basic
// colour; ESC[39m and ESC[49m for the terminal's default
// colours) and closes it with ESC[0m. Styled pieces inside
// the text keep their own styling; after a reset inside a line the style is
// put back for the rest of the line, so unstyled text around an inner styled
// piece still carries the outer style. Tabs become four spaces. With a
// maximum width every line is cut (escape-aware, no ellipsis, no wrapping).
// A style without attributes returns the text unchanged apart from tabs.
class Style {
 public:
  Style() = default;

  Style Bold(bool on = true) const;
  Style Faint(bool on = true) const;
  Style Foreground(Color c) const;
  Style Background(Color c) const;
  // w < 0 removes the limit; 0 cuts every line to nothing.
  Style MaxWidth(int w) const;

  bool bold() const { return bold_; }
  bool faint() const { return faint_; }
  Color foreground() const { return fg_; }
  Color background() const { return bg_; }
  int maxWidth() const { return maxWidth_; }

  std::string Render(std::string_view text) const;
  // Render(text) appended to out.
  void RenderTo(std::string& out, std::string_view text) const;

  friend bool operator==(const Style& a, const Style& b) {
    return a.bold_ == b.bold_ && a.faint_ == b.faint_ && a.fg_ == b.fg_ && a.bg_ == b.bg_ &&
           a.maxWidth_ == b.maxWidth_;
  }

 private:
  void rebuildPrefix();
  void renderLine(std::string& out, std::string_view line) const;

  bool bold_ = false;
  bool faint_ = false;
  Color fg_;
  Color bg_;
  int maxWidth_ = -1;
  // The opening sequences, built once per setter rather than per render.
  std::string prefix_;
};

}  // namespace orvik::tui
