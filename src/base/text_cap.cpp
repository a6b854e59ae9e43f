#include "base/text_cap.h"

#include "base/utf8.h"

namespace orvik {

std::size_t CharBoundaryBefore(std::string_view text, std::size_t at) {
  // text[at] is the first byte cut off: step back while it continues a
  // character, at most the three bytes a character can continue for, so
  // that invalid input cannot make the cut walk far.
  for (int i = 0; i < 3 && at > 0 && IsContinuationByte(text[at]); ++i) --at;
  return at;
}

std::string CapText(std::string_view text, std::size_t max) {
  if (text.size() <= max) return std::string(text);
  const std::size_t keep = CharBoundaryBefore(text, max);
  std::string out;
  out.reserve(keep + kCutMark.size());
  out.append(text.substr(0, keep));
  out.append(kCutMark);
  return out;
}

std::string_view CapDocument(std::string_view text, std::size_t max) {
  return text.size() <= max ? text : std::string_view();
}

}  // namespace orvik
