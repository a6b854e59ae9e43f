#include "base/fold_find.h"

#include <utf8proc.h>

#include <string>

#include "base/utf8.h"

namespace orvik {

namespace {

// A code point in lower case; an invalid byte stands as itself, offset past
// every code point so that it never equals one.
char32_t folded(std::string_view s, std::size_t pos, std::size_t& size) {
  const auto byte = static_cast<unsigned char>(s[pos]);
  if (byte < 0x80) {
    size = 1;
    return byte >= 'A' && byte <= 'Z' ? byte + 32 : byte;
  }
  const DecodedRune d = DecodeRune(s, pos);
  size = d.size;
  if (d.rune == kInvalidRune) return 0x110000 + static_cast<unsigned char>(s[pos]);
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(d.rune)));
}

std::u32string foldAll(std::string_view s) {
  std::u32string out;
  for (std::size_t pos = 0, size = 0; pos < s.size(); pos += size) out += folded(s, pos, size);
  return out;
}

// Length in bytes of needle's match at pos, or 0.
std::size_t matchAt(std::string_view hay, std::size_t pos, const std::u32string& needle) {
  std::size_t at = pos;
  for (const char32_t want : needle) {
    if (at >= hay.size()) return 0;
    std::size_t size = 0;
    if (folded(hay, at, size) != want) return 0;
    at += size;
  }
  return at - pos;
}

// Whether a match can start at this byte: the first code point's letters
// in either case, or any code point that is not ASCII (a few of them fold
// to an ASCII letter, as the Kelvin sign does to "k").
bool mayStart(unsigned char byte, char32_t first) {
  if (byte >= 0x80) return true;
  return (byte >= 'A' && byte <= 'Z' ? byte + 32u : byte) == first;
}

template <class Found>
void scan(std::string_view hay, std::string_view needle, Found&& found) {
  if (needle.empty()) return;
  const std::u32string want = foldAll(needle);
  for (std::size_t pos = 0; pos < hay.size();) {
    const auto byte = static_cast<unsigned char>(hay[pos]);
    if (!mayStart(byte, want.front())) {
      ++pos;
      continue;
    }
    if (const std::size_t n = matchAt(hay, pos, want); n > 0) {
      if (!found(pos, pos + n)) return;
      pos += n;
      continue;
    }
    pos += DecodeRune(hay, pos).size;
  }
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> FindFolded(std::string_view haystack,
                                                            std::string_view needle) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  scan(haystack, needle, [&out](std::size_t b, std::size_t e) {
    out.emplace_back(b, e);
    return true;
  });
  return out;
}

bool ContainsFolded(std::string_view haystack, std::string_view needle) {
  bool any = false;
  scan(haystack, needle, [&any](std::size_t, std::size_t) {
    any = true;
    return false;
  });
  return any;
}

}  // namespace orvik
