/*
 * Measures and cuts styled text one line at a time with TextScanner. Each function alternates a
 * bulk SkipSimpleClusters step over plain ASCII and frame characters with one Next token, adds
 * cluster and tab widths, and restarts the count at each newline. AppendCut expands tabs, splits
 * on '\n' and hands each line to AppendCutLine, which remembers the last byte that fits and
 * whether styling is in effect there.
 */
#include "tui/width.h"

#include <algorithm>

#include "tui/escapes.h"
#include "tui/text_scanner.h"

namespace orvik::tui {

int Width(std::string_view text) {
  TextScanner scanner(text);
  int widest = 0;
  int line = 0;
  for (;;) {
    // With no limit the bulk step takes simple clusters until it reaches one that needs Next.
    line += scanner.SkipSimpleClusters();
    const TextToken t = scanner.Next();
    if (t.kind == TextToken::Kind::End) break;
    if (t.kind == TextToken::Kind::Newline) {
      widest = std::max(widest, line);
      line = 0;
    } else {
      line += t.width;
    }
  }
  return std::max(widest, line);
}

bool WidthExceeds(std::string_view text, int limit) {
  TextScanner scanner(text);
  int line = 0;
  for (;;) {
    // At most one column past the limit, which settles the answer.
    line += scanner.SkipSimpleClusters(std::max(limit - line, 0) + 1);
    if (line > limit) return true;
    const TextToken t = scanner.Next();
    if (t.kind == TextToken::Kind::End) return false;
    if (t.kind == TextToken::Kind::Newline) {
      line = 0;
    } else {
      line += t.width;
    }
  }
}

std::string ExpandTabs(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\t') {
      out.append(kTabWidth, ' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

int AppendCutLine(std::string& out, std::string_view line, int width) {
  TextScanner scanner(line);
  int used = 0;
  bool styled = false;        // an SGR other than a reset is in effect
  bool styledAtKeep = false;  // ... as of the end of `keep`
  std::size_t keep = 0;       // bytes up to and including the last cluster that fits
  for (;;) {
    // Plain ASCII and frame characters are taken in bulk, up to the width.
    if (used < width) {
      const std::size_t before = scanner.position();
      used += scanner.SkipSimpleClusters(width - used);
      if (scanner.position() != before) {
        keep = scanner.position();
        styledAtKeep = styled;
      }
    }
    const TextToken t = scanner.Next();
    if (t.kind == TextToken::Kind::End) {
      // Nothing had to be cut, so the whole line goes out, trailing escapes included, and used is
      // its full width.
      out.append(line);  // everything fits
      return used;
    }
    // Escapes do not move keep, so those after the last kept cluster are dropped with the cut;
    // only their effect on styling is tracked.
    if (t.kind == TextToken::Kind::Escape) {
      switch (ClassifySgr(line.substr(t.begin, t.end - t.begin))) {
        case SgrKind::Reset:
          styled = false;
          break;
        case SgrKind::ResetThenMore:
        case SgrKind::Other:
          styled = true;
          break;
        case SgrKind::NotSgr:
          break;
      }
      continue;
    }
    // A cluster that does not fit ends the line: with width 3, "ab界" keeps "ab" with used 2,
    // because 界 needs two more columns.
    if (used + t.width > width) break;
    used += t.width;
    keep = t.end;
    styledAtKeep = styled;
  }
  out.append(line.substr(0, keep));
  // Only styling still open at the cut gets a reset; a kept part that ended unstyled gets none.
  if (styledAtKeep) out.append(kSgrReset);
  return used;
}

std::string Cut(std::string_view text, int width) {
  std::string out;
  // Room for the text plus one closing reset; several cut lines can need more and then reallocate.
  out.reserve(text.size() + kSgrReset.size());
  AppendCut(out, text, width);
  return out;
}

int AppendCut(std::string& out, std::string_view text, int width) {
  if (width < 0) width = 0;
  std::string expanded;
  // Tabs are expanded only when present, so text without them is cut straight from the caller's
  // bytes and AppendCutLine never sees a tab.
  if (text.find('\t') != std::string_view::npos) {
    expanded = ExpandTabs(text);
    text = expanded;
  }
  int widest = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    widest = std::max(
        widest,
        AppendCutLine(out, text.substr(start, nl == std::string_view::npos ? nl : nl - start),
                      width));
    if (nl == std::string_view::npos) break;
    out.push_back('\n');
    start = nl + 1;
  }
  return widest;
}

}  // namespace orvik::tui
