#include "monitor/view/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "base/text_cap.h"
#include "base/utf8.h"
#include "tui/text_scanner.h"
#include "tui/width.h"

namespace orvik::monitor {

std::string safeText(std::string_view s) {
  return SafeText(s);
}

int runeWidth(char32_t c) {
  struct range {
    char32_t from, to;
  };
  static constexpr range wide[] = {
      {0x1100, 0x115F}, {0x2329, 0x232A}, {0x2E80, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
      {0xFE10, 0xFE19}, {0xFE30, 0xFE6F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6},
  };
  if (c == 0x303F) return 1;
  for (const range& r : wide) {
    if (c >= r.from && c <= r.to) return 2;
  }
  return 1;
}

std::string truncate(std::string_view s, int w) {
  if (w <= 0) return "";
  if (!tui::WidthExceeds(s, w)) return std::string(s);
  // Measured cluster by cluster as the frame measures it, so the result is
  // never wider than w where it is drawn.
  int sum = 0;
  tui::TextScanner scan(s);
  for (tui::TextToken t = scan.Next(); t.kind != tui::TextToken::Kind::End; t = scan.Next()) {
    if (sum + t.width > w) {
      std::string out(s.substr(0, t.begin));
      if (sum != w) out += "…";
      return out;
    }
    sum += t.width;
  }
  return std::string(s);
}

std::string fitText(std::string_view s, int w) {
  if (w <= 0) return "";
  // Every character of ordinary text is drawn at least one column wide and
  // is far shorter than this many bytes, so a start this long already holds
  // more than w columns and gives the same cut as the whole text.
  constexpr std::size_t kBytesPerColumn = 16;
  const std::size_t window = (static_cast<std::size_t>(w) + 2) * kBytesPerColumn;
  if (s.size() > window) s = s.substr(0, CharBoundaryBefore(s, window));
  return truncate(safeText(s), w);
}

std::string padToHeight(std::string s, int h) {
  if (h <= 0) return "";
  const auto lines = static_cast<int>(std::count(s.begin(), s.end(), '\n')) + 1;
  if (lines < h) {
    s.append(static_cast<std::size_t>(h - lines), '\n');
  } else if (lines > h) {
    std::size_t end = 0;
    for (int i = 0; i < h; ++i) end = s.find('\n', i == 0 ? 0 : end + 1);
    s.resize(end);
  }
  return s;
}

std::string progressBar(double pct, int w) {
  if (w <= 4) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%3.0f%%", pct);
    return buf;
  }
  const double clamped = std::isfinite(pct) ? std::clamp(pct, 0.0, 100.0) : 0.0;
  const long filled = std::min<long>(std::lround(clamped / 100.0 * w), w);
  std::string out;
  out.reserve(static_cast<std::size_t>(w) * 3);
  for (long i = 0; i < w; ++i) out += i < filled ? "█" : "░";
  return out;
}

std::string eventCountText(const JobSummary& job) {
  return job.EventCountKnown ? std::to_string(job.EventCount) : "…";
}

std::string FormatTimestamp(std::string_view ts) {
  if (ts.size() < 12 || ts[10] != 'T') return std::string(ts);
  std::size_t end = 19;
  if (ts.size() > 23 && ts[19] == '.') {
    end = 23;
  } else if (ts.size() < 19) {
    end = ts.size();
  }
  return std::string(ts.substr(11, end - 11));
}

}  // namespace orvik::monitor
