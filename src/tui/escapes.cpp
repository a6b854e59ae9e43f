#include "tui/escapes.h"

#include <charconv>

namespace orvik::tui {

namespace {

constexpr char kBel = '\x07';

// A control string (OSC, DCS, ...) runs to BEL or ST (ESC \).
std::size_t controlStringLength(std::string_view text, std::size_t pos) {
  std::size_t i = pos + 2;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == static_cast<unsigned char>(kBel)) return i + 1 - pos;
    if (c == static_cast<unsigned char>(kEsc)) {
      if (i + 1 < text.size() && text[i + 1] == '\\') return i + 2 - pos;
      return i - pos;  // a new sequence starts: this one was broken
    }
    if (c == '\n') return i - pos;
    ++i;
  }
  return i - pos;
}

std::size_t csiLength(std::string_view text, std::size_t pos) {
  std::size_t i = pos + 2;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x40 && c <= 0x7e) return i + 1 - pos;  // final byte
    // Neither a parameter, an intermediate nor a final byte: the sequence is
    // broken. Stop before the byte, which has a meaning of its own ("\n", the
    // start of a character, ...).
    if (c < 0x20 || c > 0x7e) return i - pos;
    ++i;
  }
  return i - pos;
}

}  // namespace

void AppendDecimal(std::string& out, std::size_t n) {
  char num[24];
  out.append(num, std::to_chars(num, num + sizeof num, n).ptr);
}

void AppendMoveTo(std::string& out, std::size_t row, std::size_t col) {
  out.append("\x1b[");
  AppendDecimal(out, row + 1);
  out.push_back(';');
  AppendDecimal(out, col + 1);
  out.push_back('H');
}

void AppendCursorForward(std::string& out, std::size_t n) {
  out.append("\x1b[");
  if (n != 1) AppendDecimal(out, n);
  out.push_back('C');
}

std::size_t EscapeLength(std::string_view text, std::size_t pos) {
  if (pos + 1 >= text.size()) return 1;
  const auto next = static_cast<unsigned char>(text[pos + 1]);
  switch (next) {
    case '[':
      return csiLength(text, pos);
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_':
      return controlStringLength(text, pos);
    default:
      break;
  }
  if (next >= 0x20 && next <= 0x2f) {
    // nF: intermediates then one final byte.
    std::size_t i = pos + 1;
    while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x20 &&
           static_cast<unsigned char>(text[i]) <= 0x2f) {
      ++i;
    }
    if (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x30 &&
        static_cast<unsigned char>(text[i]) <= 0x7e) {
      ++i;
    }
    return i - pos;
  }
  if (next >= 0x30 && next <= 0x7e) return 2;
  return 1;  // ESC before a control or non-ASCII byte: only the ESC itself
}

SgrKind ClassifySgr(std::string_view seq) {
  if (seq.size() < 3 || seq[0] != kEsc || seq[1] != '[' || seq.back() != 'm') {
    return SgrKind::NotSgr;
  }
  const std::string_view params = seq.substr(2, seq.size() - 3);
  for (char c : params) {
    if ((c < '0' || c > '9') && c != ';' && c != ':') return SgrKind::NotSgr;
  }
  // The first parameter decides whether the sequence starts with a reset; an
  // empty parameter means 0.
  const std::size_t end = params.find(';');
  const std::string_view first = params.substr(0, end);
  bool zero = true;
  for (char c : first) {
    if (c != '0') zero = false;
  }
  if (!zero) return SgrKind::Other;
  if (end == std::string_view::npos) return SgrKind::Reset;
  // "0;" with nothing after it still resets only.
  const std::string_view rest = params.substr(end + 1);
  bool onlyZeros = true;
  for (char c : rest) {
    if (c != '0' && c != ';') onlyZeros = false;
  }
  return onlyZeros ? SgrKind::Reset : SgrKind::ResetThenMore;
}

}  // namespace orvik::tui
