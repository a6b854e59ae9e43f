#include "tui/terminfo.h"

#include <string>

// The terminfo library's header defines a macro for every capability name, so
// it comes last and nothing of ours follows it.
#include <curses.h>
#include <term.h>

namespace orvik::tui {

namespace {

// Calls `read` with the type's entry loaded; nothing when there is none.
template <typename Read>
auto withEntry(std::string_view term, Read read) -> std::optional<decltype(read())> {
  if (term.empty()) return std::nullopt;
  const std::string name(term);
  // setupterm installs the entry it loads as the library's current terminal;
  // the previous one is put back and the loaded one freed, so the lookup
  // leaves nothing behind. No descriptor is given, so no terminal is probed.
  TERMINAL* const previous = cur_term;
  int status = 0;
  if (setupterm(name.c_str(), -1, &status) != OK) {
    set_curterm(previous);
    return std::nullopt;
  }
  auto value = read();
  TERMINAL* const loaded = set_curterm(previous);
  del_curterm(loaded);
  return value;
}

}  // namespace

std::optional<int> TerminfoColorCount(std::string_view term) {
  return withEntry(term, [] {
    const int count = tigetnum("colors");  // -1: absent, -2: not a number
    return count < 0 ? -1 : count;
  });
}

std::optional<bool> TerminfoScrollRegion(std::string_view term) {
  return withEntry(term, [] {
    const char* csr = tigetstr("csr");  // null: absent, (char*)-1: not a string
    return csr != nullptr && csr != reinterpret_cast<const char*>(-1);
  });
}

}  // namespace orvik::tui
