/*
 * Splits a captured pane into rows of code points, so a column counts cells rather than bytes, and
 * searches them. Find and RowsContaining return cell positions; FindBox walks from a titled top
 * edge right to its ╮ and down to its ╰, and BoxLines slices the rows between. DecodeUTF8 and
 * EncodeUTF8 convert between the capture and the rows. FirstNumber and NumberAfter read values
 * from the returned text. Contains searches the raw capture, so its match can span a line feed.
 */
#include "e2e/screen.h"

#include <cstdlib>

namespace orvik::e2e {

std::u32string DecodeUTF8(std::string_view s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
    // 11110xxx is 4; any other byte, such as a lone continuation byte, gives 0.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // A bad lead byte, or a sequence cut off by the end, becomes U+FFFD and moves on one byte, so
    // decoding goes on.
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // Each continuation byte adds its low six bits: for "é" (C3 A9), c starts at 0x03 and becomes
    // (0x03 << 6) | 0x29 = 0xE9.
    for (int k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += static_cast<size_t>(len);
  }
  return out;
}

// The code point's range picks the byte count: 0xE9 is below 0x800, so it becomes 0xC0 | 0x03 =
// C3, then 0x80 | 0x29 = A9.
std::string EncodeUTF8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

Screen::Screen(std::string text) : text_(std::move(text)) {
  size_t start = 0;
  // The `<=` keeps the last row when the text has no final line feed. "a\nb\n" gives "a", "b" and
  // "", and the empty row is dropped below.
  while (start <= text_.size()) {
    size_t end = text_.find('\n', start);
    if (end == std::string::npos) end = text_.size();
    rows_.push_back(DecodeUTF8(std::string_view(text_).substr(start, end - start)));
    start = end + 1;
  }
  // The capture ends with a line feed; it does not open another row.
  if (!rows_.empty() && rows_.back().empty()) rows_.pop_back();
}

bool Screen::Contains(std::string_view needle) const {
  return text_.find(needle) != std::string::npos;
}

std::string Screen::Row(int row) const {
  if (row < 0 || row >= rows()) return "";
  return EncodeUTF8(rows_[static_cast<size_t>(row)]);
}

std::string Screen::Slice(int row, int col, int width) const {
  if (row < 0 || row >= rows() || col < 0 || width <= 0) return "";
  const std::u32string& r = rows_[static_cast<size_t>(row)];
  // A column at or past the row's end gives "", and substr cuts a width that runs past the end.
  if (static_cast<size_t>(col) >= r.size()) return "";
  return EncodeUTF8(
      std::u32string_view(r).substr(static_cast<size_t>(col), static_cast<size_t>(width)));
}

std::optional<Cell> Screen::Find(std::string_view needle) const {
  const std::u32string n = DecodeUTF8(needle);
  for (int row = 0; row < rows(); ++row) {
    size_t at = rows_[static_cast<size_t>(row)].find(n);
    // The column is a code point index, so it is a cell.
    if (at != std::u32string::npos) return Cell{static_cast<int>(at), row};
  }
  return std::nullopt;
}

std::vector<int> Screen::RowsContaining(std::string_view needle) const {
  std::vector<int> out;
  const std::u32string n = DecodeUTF8(needle);
  for (int row = 0; row < rows(); ++row) {
    if (rows_[static_cast<size_t>(row)].find(n) != std::u32string::npos) out.push_back(row);
  }
  return out;
}

std::optional<Box> Screen::FindBox(std::string_view title) const {
  auto top = Find("╭─ " + std::string(title));
  if (!top) return std::nullopt;
  const std::u32string& first = rows_[static_cast<size_t>(top->row)];
  // The ╮ is searched from the title's column, so a corner further left on the row is not taken.
  size_t right = first.find(U'╮', static_cast<size_t>(top->col));
  if (right == std::u32string::npos) return std::nullopt;
  // The width counts both corners: ╭ at 10 and ╮ at 29 give w = 20.
  Box box{top->col, top->row, static_cast<int>(right) - top->col + 1, 0};
  for (int row = top->row + 1; row < rows(); ++row) {
    const std::u32string& r = rows_[static_cast<size_t>(row)];
    // The bottom is the first lower row with ╰ in the box's column; rows too short to reach it are
    // passed over.
    if (static_cast<size_t>(box.x) < r.size() && r[static_cast<size_t>(box.x)] == U'╰') {
      box.h = row - top->row + 1;
      return box;
    }
  }
  return std::nullopt;
}

std::vector<std::string> Screen::BoxLines(const Box& box) const {
  std::vector<std::string> out;
  // Skips the top and bottom border rows, and w - 2 drops the side borders: h = 5 gives rows y+1
  // to y+3.
  for (int row = box.y + 1; row < box.y + box.h - 1; ++row) {
    out.push_back(Slice(row, box.x + 1, box.w - 2));
  }
  return out;
}

std::optional<double> FirstNumber(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    const bool signedDigit =
        c == '-' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9';
    if (!digit && !signedDigit) continue;
    std::string number(text.substr(i));
    char* end = nullptr;
    double v = std::strtod(number.c_str(), &end);
    if (end == number.c_str()) continue;
    // The monitor's compact number form: 1.5k, 2.5M, 1.0B.
    switch (*end) {
      case 'k':
        return v * 1e3;
      case 'M':
        return v * 1e6;
      case 'B':
        return v * 1e9;
      default:
        return v;
    }
  }
  return std::nullopt;
}

std::optional<double> NumberAfter(std::string_view text, std::string_view label) {
  size_t at = text.find(label);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(at + label.size());
  size_t skip = 0;
  while (skip < rest.size() && (rest[skip] == ' ' || rest[skip] == ':')) ++skip;
  rest = rest.substr(skip);
  // The number must start right after the skipped spaces and colons, so "loss: n/a 3" gives
  // nullopt, not 3.
  if (rest.empty() || !((rest[0] >= '0' && rest[0] <= '9') || rest[0] == '-')) return std::nullopt;
  return FirstNumber(rest);
}

}  // namespace orvik::e2e
