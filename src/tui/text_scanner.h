#pragma once
// Walks a text as the terminal shows it: escape sequences (no columns),
// grapheme clusters (measured as one unit), tabs and line breaks. Invalid
// UTF-8 bytes come out one by one as clusters of width 1.

#include <cstddef>
#include <limits>
#include <string_view>

namespace orvik::tui {

struct TextToken {
  enum class Kind { End, Escape, Cluster, Tab, Newline };
  Kind kind = Kind::End;
  std::size_t begin = 0;  // byte offsets into the scanned text
  std::size_t end = 0;
  int width = 0;  // columns: clusters 0..2, tabs 4, everything else 0
};

inline constexpr int kTabWidth = 4;

class TextScanner {
 public:
  explicit TextScanner(std::string_view text) : text_(text) {}

  TextToken Next();
  std::size_t position() const { return pos_; }

  // Steps over printable ASCII characters and frame characters (box
  // drawing, block elements, braille) that are each followed by another
  // such character, by any ASCII byte or by the end of the text: every one
  // of those is a grapheme cluster on its own, so callers that only add
  // widths can take them in bulk. Returns the columns stepped over, at most
  // maxColumns.
  int SkipSimpleClusters(int maxColumns = std::numeric_limits<int>::max());

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Columns of a single code point on its own: 0 for controls and combining
// marks, 2 for wide East Asian characters and emoji, otherwise 1.
int CodePointWidth(char32_t cp);

}  // namespace orvik::tui
