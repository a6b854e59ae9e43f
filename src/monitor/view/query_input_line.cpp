#include "monitor/view/query_input_line.h"

#include "monitor/view/panel.h"
#include "monitor/view/text.h"
#include "tui/style.h"
#include "tui/text_scanner.h"
#include "tui/width.h"

namespace orvik::monitor {

namespace {

// s without leading grapheme clusters until it fits in w columns.
std::string keepEnd(const std::string& s, int w) {
  std::string_view rest = s;
  while (!rest.empty() && tui::Width(rest) > w) {
    tui::TextScanner scan(rest);
    const tui::TextToken t = scan.Next();
    rest.remove_prefix(t.end > 0 ? t.end : rest.size());
  }
  return std::string(rest);
}

}  // namespace

std::string queryInputLine(std::string_view query, bool open, int innerW) {
  if (innerW <= 0) return "";
  // The query holds printable characters only; safeText is the second
  // guard between typed text and the terminal.
  // Built in two steps: GCC 12 at -O3 takes "/" + a temporary for an
  // overlapping copy (-Wrestrict), a false positive that fails a Release
  // build with warnings as errors.
  std::string text = "/";
  text += safeText(query);
  if (open) text += "█";
  text = keepEnd(text, innerW);
  const tui::Style style = open ? tui::Style().Bold() : tui::Style().Faint();
  return style.Render(fillLine(text, innerW));
}

}  // namespace orvik::monitor
