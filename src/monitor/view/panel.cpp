/*
 * Draws the framed box every panel uses: a top border with the title set in, one row per inner
 * line with the content cut or padded between two vertical bars, and a bottom border that may
 * carry a footer. Content rows beyond the text stay blank, and text beyond the inner rows is
 * dropped. centeredPane frames a faint, centred message the same way.
 */
#include "monitor/view/panel.h"

#include <algorithm>

#include "monitor/view/colors.h"
#include "tui/blocks.h"
#include "tui/style.h"
#include "tui/width.h"

namespace orvik::monitor {

namespace {

// A zero or negative count gives the empty string, so widths such as w - 2 need no check.
std::string repeat(std::string_view glyph, int n) {
  std::string out;
  if (n <= 0) return out;
  out.reserve(glyph.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += glyph;
  return out;
}

tui::Style borderStyle(Theme theme) {
  return tui::Style().Foreground(borderColor(theme));
}

// The corners of a frame: rounded, or square where the font has no rounded
// ones (the Linux console).
struct corners {
  std::string_view topLeft, topRight, bottomLeft, bottomRight;
};

corners cornersOf(Theme theme) {
  if (theme.console) return {"┌", "┐", "└", "┘"};
  return {"╭", "╮", "╰", "╯"};
}

// A border line with a label set in after its corner and one rule glyph.
std::string labelledLine(int w, std::string_view label, std::string_view left,
                         std::string_view right, Theme theme) {
  // The label gets w - 6 columns: both corners, the rule glyph and the two spaces around the
  // label, and at least one trailing rule glyph take the other six.
  const std::string cut = tui::Cut(label, std::max(w - 6, 1));
  const int tw = tui::Width(cut);
  std::string line(left);
  line += "─ ";
  line += cut;
  line += " ";
  // The trailing rule makes up the width: w = 20 with a 5-column label gives 20 - 5 - 5 = 10
  // glyphs.
  line += repeat("─", std::max(w - tw - 5, 1));
  line += right;
  return borderStyle(theme).Render(line);
}

}  // namespace

int panelLineWidth(const rect& r) {
  // At w = 7 the top line holds one label column and comes out exactly 7 wide; the two rows are
  // the top and bottom borders.
  return r.w >= 7 && r.h >= 2 ? r.w : -1;
}

std::string boxTopLine(int w, std::string_view title, Theme theme) {
  if (w < 4) return "";
  const corners c = cornersOf(theme);
  return labelledLine(w, title, c.topLeft, c.topRight, theme);
}

std::string boxBottomLine(int w, Theme theme, std::string_view footer) {
  if (w < 2) return "";
  const corners c = cornersOf(theme);
  if (!footer.empty() && w >= 4) return labelledLine(w, footer, c.bottomLeft, c.bottomRight, theme);
  std::string line(c.bottomLeft);
  line += repeat("─", w - 2);
  line += c.bottomRight;
  return borderStyle(theme).Render(line);
}

std::string fillLine(std::string_view line, int w) {
  std::string out;
  appendFilledLine(out, line, w);
  return out;
}

void appendFilledLine(std::string& out, std::string_view line, int w) {
  if (w <= 0) return;
  // The cut reports its width, so the line is measured only once.
  const int widest = tui::AppendCut(out, line, w);
  if (widest < w) out.append(static_cast<std::size_t>(w - widest), ' ');
}

std::string panelBox(const rect& r, std::string_view title, std::string_view content, Theme theme,
                     std::string_view footer) {
  if (r.w < 2 || r.h < 2) return "";
  const tui::Style border = borderStyle(theme);
  std::string out = boxTopLine(r.w, title, theme);
  out.reserve(out.size() + content.size() +
              static_cast<std::size_t>(r.h) * (static_cast<std::size_t>(r.w) + 40));
  std::string piece;  // one framed line before the border style is put on it
  std::size_t pos = 0;
  bool more = true;  // the content still has lines to hand out
  for (int i = 0; i < r.h - 2; ++i) {
    std::string_view line;
    if (more) {
      const std::size_t nl = content.find('\n', pos);
      // Once the last line is taken, more stays false and every remaining row gets an empty line,
      // padded to blanks.
      if (nl == std::string_view::npos) {
        line = content.substr(pos);
        more = false;
      } else {
        line = content.substr(pos, nl - pos);
        pos = nl + 1;
      }
    }
    piece.assign("│");
    appendFilledLine(piece, line, r.w - 2);
    piece += "│";
    out += '\n';
    border.RenderTo(out, piece);
  }
  out += '\n';
  out += boxBottomLine(r.w, theme, footer);
  return out;
}

std::string centeredPane(std::string_view message, const rect& r, Theme theme) {
  const std::string title = styledTitle("Status", theme);
  if (r.w < 2 || r.h < 2) return "";
  const int innerW = r.w - 2;
  const int innerH = r.h - 2;
  // After the check above the inner sizes are at least 0, so this catches a 2-wide or 2-tall box
  // with no room for the message.
  if (innerW <= 0 || innerH <= 0) return panelBox(r, title, "", theme);
  const std::string content = tui::Place(innerW, innerH, tui::Style().Faint().Render(message));
  return panelBox(r, title, content, theme);
}

}  // namespace orvik::monitor
