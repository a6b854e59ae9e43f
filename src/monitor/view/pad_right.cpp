#include "monitor/view/pad_right.h"

namespace orvik::monitor {

std::string padRight(std::string_view s, int n) {
  int chars = 0;
  for (const char c : s) {
    // Count every byte that starts a code point (not a continuation byte).
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
  }
  std::string out(s);
  if (chars < n) out.append(static_cast<std::size_t>(n - chars), ' ');
  return out;
}

}  // namespace orvik::monitor
