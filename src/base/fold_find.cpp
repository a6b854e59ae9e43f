#include "base/fold_find.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstring>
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

bool allASCII(std::string_view s) {
  unsigned char any = 0;
  for (const char c : s) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// In ASCII text a match can start only at the first code point's letter in
// one case or the other: found by memchr, not byte by byte.
template <class Found>
void scanASCII(std::string_view hay, const std::u32string& want, Found&& found) {
  const auto lower = static_cast<char>(want.front());
  const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 32) : lower;
  const auto next = [&hay](char c, std::size_t from) {
    const void* at =
        from < hay.size() ? std::memchr(hay.data() + from, c, hay.size() - from) : nullptr;
    return at == nullptr ? hay.size()
                         : static_cast<std::size_t>(static_cast<const char*>(at) - hay.data());
  };
  std::size_t nextLower = next(lower, 0);
  std::size_t nextUpper = upper == lower ? hay.size() : next(upper, 0);
  for (std::size_t pos = std::min(nextLower, nextUpper); pos < hay.size();
       pos = std::min(nextLower, nextUpper)) {
    std::size_t resume = pos + 1;
    if (const std::size_t n = matchAt(hay, pos, want); n > 0) {
      if (!found(pos, pos + n)) return;
      resume = pos + n;
    }
    if (nextLower < resume) nextLower = next(lower, resume);
    if (nextUpper < resume) nextUpper = upper == lower ? hay.size() : next(upper, resume);
  }
}

template <class Found>
void scan(std::string_view hay, const std::u32string& want, Found&& found) {
  if (want.empty()) return;
  if (want.front() < 0x80 && allASCII(hay)) {
    scanASCII(hay, want, found);
    return;
  }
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

FoldedNeedle::FoldedNeedle(std::string_view needle) : want_(foldAll(needle)) {}

std::vector<std::pair<std::size_t, std::size_t>> FoldedNeedle::RangesIn(
    std::string_view haystack) const {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  scan(haystack, want_, [&out](std::size_t b, std::size_t e) {
    out.emplace_back(b, e);
    return true;
  });
  return out;
}

bool FoldedNeedle::FoundIn(std::string_view haystack) const {
  bool any = false;
  scan(haystack, want_, [&any](std::size_t, std::size_t) {
    any = true;
    return false;
  });
  return any;
}

std::vector<std::pair<std::size_t, std::size_t>> FindFolded(std::string_view haystack,
                                                            std::string_view needle) {
  return FoldedNeedle(needle).RangesIn(haystack);
}

bool ContainsFolded(std::string_view haystack, std::string_view needle) {
  return FoldedNeedle(needle).FoundIn(haystack);
}

}  // namespace orvik
