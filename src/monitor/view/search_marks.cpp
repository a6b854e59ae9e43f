/*
 * Highlights every case-insensitive occurrence of a search query in a line and formats the match
 * counter for a searched pane's title.
 */
#include "monitor/view/search_marks.h"

#include <fmt/format.h>

#include "base/fold_find.h"
#include "monitor/view/palettes.h"
#include "tui/color.h"
#include "tui/style.h"

namespace orvik::monitor {

std::string markMatches(std::string_view text, std::string_view query, bool current, Theme theme) {
  const auto found = FindFolded(text, query);
  if (found.empty()) return std::string(text);
  // Dark text on a saturated background reads on light and dark terminals.
  const Palette& p = paletteOf(theme);
  const tui::Style style =
      tui::Style().Foreground(p.matchFg).Background(current ? p.currentMatchBg : p.matchBg);
  std::string out;
  std::size_t at = 0;
  // Between matches the text is copied as is; each match is rendered in the match style, and at
  // moves past it.
  for (const auto& [begin, end] : found) {
    out.append(text.substr(at, begin - at));
    out += style.Render(text.substr(begin, end - begin));
    at = end;
  }
  out.append(text.substr(at));
  return out;
}

std::string matchCounter(std::string_view query, int current, std::size_t count) {
  if (query.empty()) return "";
  // A current outside 0 .. count-1 shows as 0: current -1 with 5 matches gives " · match 0/5".
  const std::size_t i = current >= 0 && static_cast<std::size_t>(current) < count
                            ? static_cast<std::size_t>(current) + 1
                            : 0;
  return fmt::format(" · match {}/{}", i, count);
}

}  // namespace orvik::monitor
