/*
 * Appends spaces after s until it holds n code points; a longer s is returned whole.
 */
#include "monitor/view/pad_right.h"

#include "base/utf8.h"

namespace orvik::monitor {

std::string padRight(std::string_view s, int n) {
  const auto chars = static_cast<int>(CountCodePoints(s));
  std::string out(s);
  if (chars < n) out.append(static_cast<std::size_t>(n - chars), ' ');
  return out;
}

}  // namespace orvik::monitor
