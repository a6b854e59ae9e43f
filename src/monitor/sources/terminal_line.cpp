#include "monitor/sources/terminal_line.h"

namespace orvik::monitor {

std::string_view terminalLine(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // A carriage return is one byte that never occurs inside a UTF-8 sequence,
  // so cutting after it never splits a character.
  const auto cr = line.rfind('\r');
  return cr == std::string_view::npos ? line : line.substr(cr + 1);
}

}  // namespace orvik::monitor
