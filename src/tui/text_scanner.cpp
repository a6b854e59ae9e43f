#include "tui/text_scanner.h"

#include <utf8proc.h>

#include <array>
#include <cstdint>

#include "base/utf8.h"
#include "tui/escapes.h"

namespace orvik::tui {

namespace {

constexpr char32_t kVariationSelector16 = 0xFE0F;  // asks for emoji presentation

// Box drawing, block elements and braille patterns: the characters of
// panel frames, bars and charts. They never join a neighbour that is one of
// them or ASCII into a grapheme cluster, and take the fast path below.
bool isFrameCharacter(char32_t cp) {
  return (cp >= 0x2500 && cp <= 0x259F) || (cp >= 0x2800 && cp <= 0x28FF);
}

// The frame character whose UTF-8 form starts at s[pos], or 0 when there is
// none there. All of them are three bytes: E2 94 80 to E2 96 9F and E2 A0 80
// to E2 A3 BF.
char32_t frameCharacterAt(std::string_view s, std::size_t pos) {
  if (pos + 2 >= s.size() || static_cast<unsigned char>(s[pos]) != 0xE2) return 0;
  const auto b1 = static_cast<unsigned char>(s[pos + 1]);
  const auto b2 = static_cast<unsigned char>(s[pos + 2]);
  if ((b2 & 0xC0) != 0x80) return 0;
  const bool box = b1 >= 0x94 && (b1 < 0x96 || (b1 == 0x96 && b2 <= 0x9F));
  const bool braille = b1 >= 0xA0 && b1 <= 0xA3;
  if (!box && !braille) return 0;
  return 0x2000 | (static_cast<char32_t>(b1 & 0x3F) << 6) | (b2 & 0x3F);
}

int frameCharacterWidth(char32_t cp) {
  // Looked up once per character rather than on every occurrence.
  static const auto widths = [] {
    std::array<std::int8_t, 0xA0 + 0x100> w{};
    for (char32_t c = 0x2500; c <= 0x259F; ++c) w[c - 0x2500] = CodePointWidth(c);
    for (char32_t c = 0x2800; c <= 0x28FF; ++c) w[0xA0 + (c - 0x2800)] = CodePointWidth(c);
    return w;
  }();
  return widths[cp < 0x2800 ? cp - 0x2500 : 0xA0 + (cp - 0x2800)];
}

bool isRegionalIndicator(char32_t cp) {
  return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

// Bytes that end a cluster no matter what follows: they are tokens of their
// own, or start one.
bool isTokenStart(unsigned char c) {
  return c == '\n' || c == '\t' || c == 0x1b;
}

}  // namespace

int CodePointWidth(char32_t cp) {
  if (cp < 0x80) return (cp >= 0x20 && cp < 0x7f) ? 1 : 0;
  return utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
}

int TextScanner::SkipSimpleClusters(int maxColumns) {
  const std::size_t n = text_.size();
  // The byte size of the printable ASCII or frame character at p (0 when
  // there is none there) and its columns.
  auto simpleAt = [&](std::size_t p, int& width) -> std::size_t {
    const auto c = static_cast<unsigned char>(text_[p]);
    if (c >= 0x20 && c < 0x7f) {
      width = 1;
      return 1;
    }
    const char32_t frame = c == 0xE2 ? frameCharacterAt(text_, p) : 0;
    if (frame == 0) return 0;
    width = frameCharacterWidth(frame);
    return 3;
  };
  std::size_t pos = pos_;
  int cols = 0;
  int width = 0;
  std::size_t size = pos < n ? simpleAt(pos, width) : 0;
  while (size != 0) {
    // Grapheme rules join these only to marks, joiners and the like, none
    // of which is ASCII or a frame character: what follows decides.
    const std::size_t after = pos + size;
    int nextWidth = 0;
    std::size_t nextSize = 0;
    if (after < n) {
      nextSize = simpleAt(after, nextWidth);
      if (nextSize == 0 && static_cast<unsigned char>(text_[after]) >= 0x80) break;
    }
    if (width > maxColumns - cols) break;
    cols += width;
    pos = after;
    size = nextSize;
    width = nextWidth;
  }
  pos_ = pos;
  return cols;
}

TextToken TextScanner::Next() {
  TextToken t;
  t.begin = pos_;
  if (pos_ >= text_.size()) {
    t.end = pos_;
    return t;
  }
  const auto c = static_cast<unsigned char>(text_[pos_]);
  if (c == 0x1b) {
    pos_ += EscapeLength(text_, pos_);
    t.kind = TextToken::Kind::Escape;
    t.end = pos_;
    return t;
  }
  if (c == '\n' || c == '\t') {
    ++pos_;
    t.kind = c == '\n' ? TextToken::Kind::Newline : TextToken::Kind::Tab;
    t.width = c == '\t' ? kTabWidth : 0;
    t.end = pos_;
    return t;
  }
  t.kind = TextToken::Kind::Cluster;
  // The fast path below for frame characters, without decoding either one.
  if (const char32_t frame = frameCharacterAt(text_, pos_); frame != 0) {
    const std::size_t after = pos_ + 3;
    if (after >= text_.size() || static_cast<unsigned char>(text_[after]) < 0x80 ||
        frameCharacterAt(text_, after) != 0) {
      pos_ = after;
      t.width = frameCharacterWidth(frame);
      t.end = pos_;
      return t;
    }
  }
  const DecodedRune head = DecodeRune(text_, pos_);
  pos_ += head.size;
  if (head.rune == kInvalidRune) {
    t.width = 1;
    t.end = pos_;
    return t;
  }
  const char32_t first = head.rune;
  int width = CodePointWidth(first);
  // ASCII followed by ASCII (or the end) is always a cluster of its own; this
  // keeps plain text off the slower Unicode path. (CR LF would be one cluster,
  // but both have width 0 either way.)
  if (first < 0x80 && (pos_ >= text_.size() || static_cast<unsigned char>(text_[pos_]) < 0x80)) {
    t.width = width;
    t.end = pos_;
    return t;
  }
  // A frame character followed by ASCII, a token start or another frame
  // character is a cluster of its own: grapheme rules only ever join those
  // to marks, joiners and the like.
  if (isFrameCharacter(first)) {
    if (pos_ >= text_.size() || static_cast<unsigned char>(text_[pos_]) < 0x80) {
      t.width = width;
      t.end = pos_;
      return t;
    }
    const DecodedRune next = DecodeRune(text_, pos_);
    if (next.rune != kInvalidRune && isFrameCharacter(next.rune)) {
      t.width = width;
      t.end = pos_;
      return t;
    }
  }
  utf8proc_int32_t state = 0;
  char32_t prev = first;
  bool emojiPresentation = false;
  int regionalIndicators = isRegionalIndicator(first) ? 1 : 0;
  while (pos_ < text_.size() && !isTokenStart(static_cast<unsigned char>(text_[pos_]))) {
    const DecodedRune next = DecodeRune(text_, pos_);
    if (next.rune == kInvalidRune) break;
    const char32_t cp = next.rune;
    if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(prev),
                                         static_cast<utf8proc_int32_t>(cp), &state)) {
      break;
    }
    // The cluster takes the width of its first visible code point; joiners,
    // marks and modifiers after it take no room of their own.
    if (width == 0) width = CodePointWidth(cp);
    if (cp == kVariationSelector16) emojiPresentation = true;
    if (isRegionalIndicator(cp)) ++regionalIndicators;
    prev = cp;
    pos_ += next.size;
  }
  // A flag (a pair of regional indicators) and a character asking for emoji
  // presentation are drawn two columns wide.
  if (emojiPresentation || regionalIndicators >= 2) width = 2;
  t.width = width > 2 ? 2 : width;
  t.end = pos_;
  return t;
}

}  // namespace orvik::tui
