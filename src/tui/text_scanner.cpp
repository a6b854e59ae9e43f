#include "tui/text_scanner.h"

#include <utf8proc.h>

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

int TextScanner::SkipPlainASCII(std::size_t max) {
  auto plain = [](char c) { return c >= 0x20 && c < 0x7f; };
  const std::size_t start = pos_;
  const std::size_t stop = max < text_.size() - pos_ ? pos_ + max : text_.size();
  while (pos_ < stop && pos_ + 1 < text_.size() && plain(text_[pos_]) && plain(text_[pos_ + 1])) {
    ++pos_;
  }
  return static_cast<int>(pos_ - start);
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
