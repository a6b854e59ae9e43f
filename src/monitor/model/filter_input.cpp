#include "monitor/model/filter_input.h"

#include <vector>

#include "base/utf8.h"
#include "monitor/model/commands.h"
#include "monitor/model/job_filter.h"
#include "monitor/model/update.h"
#include "tui/text_scanner.h"

namespace orvik::monitor {

namespace {

bool printable(char32_t r) {
  return r != kInvalidRune && r >= 0x20 && r != 0x7f && !(r >= 0x80 && r < 0xa0);
}

void append(Model& m, std::string_view text) {
  appendPrintable(m.filter.query, text);
}

// Applies an edit of the filter and keeps the generation rules: a changed
// selection or a changed set of refresh targets bumps it, so a pass or a log
// tail asked for the list as it was is dropped.
template <class Edit>
void edit(Model& m, Edit&& change) {
  const std::string selBefore = m.selectedJobID();
  const std::vector<std::string> targetsBefore = loadTargets(m);
  const std::string chosen = chosenJob(m);
  change();
  refilter(m, chosen);
  if (m.selectedJobID() != selBefore || loadTargets(m) != targetsBefore) m.bumpGen();
}

}  // namespace

bool typedCharacter(std::string_view k) {
  if (k.empty()) return false;
  const DecodedRune d = DecodeRune(k, 0);
  return d.size == k.size() && printable(d.rune);
}

void appendPrintable(std::string& query, std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedRune d = DecodeRune(text, pos);
    if (query.size() + d.size > filterQueryLimit) break;
    if (printable(d.rune)) query.append(text.substr(pos, d.size));
    pos += d.size;
  }
}

std::string printableText(std::string_view s) {
  std::string out;
  for (std::size_t pos = 0; pos < s.size();) {
    const DecodedRune d = DecodeRune(s, pos);
    if (printable(d.rune)) out.append(s.substr(pos, d.size));
    pos += d.size;
  }
  return out;
}

std::string dropLastGrapheme(std::string_view s) {
  tui::TextScanner scan(s);
  std::size_t lastBegin = 0;
  for (tui::TextToken t = scan.Next(); t.kind != tui::TextToken::Kind::End; t = scan.Next()) {
    lastBegin = t.begin;
  }
  return std::string(s.substr(0, lastBegin));
}

std::pair<Model, Cmd> handleFilterKey(Model m, const tui::KeyMsg& key) {
  const std::string k = key.Text();
  if (k == "ctrl+c") {
    m.quit = true;
    return {std::move(m), quitCmd()};
  }
  if (k == "enter") {
    edit(m, [&m] { m.filter.open = false; });
  } else if (k == "esc") {
    clearFilter(m);
  } else if (k == "backspace") {
    edit(m, [&m] { m.filter.query = dropLastGrapheme(m.filter.query); });
  } else if (k == "space") {
    edit(m, [&m] { append(m, " "); });
  } else if (typedCharacter(k)) {
    edit(m, [&m, &k] { append(m, k); });
  }
  return {std::move(m), Cmd{}};
}

Model typeIntoFilter(Model m, std::string_view typed) {
  if (!m.filter.open) return m;
  edit(m, [&m, typed] {
    // Rune by rune: a key that does not fit is dropped, a shorter one after
    // it may still fit, as with the keys one at a time.
    for (std::size_t pos = 0; pos < typed.size();) {
      const std::size_t size = DecodeRune(typed, pos).size;
      append(m, typed.substr(pos, size));
      pos += size;
    }
  });
  return m;
}

void clearFilter(Model& m) {
  edit(m, [&m] { m.filter = JobFilter{}; });
}

Model pasteIntoFilter(Model m, std::string_view text) {
  if (!m.filter.open) return m;
  const std::string_view line = text.substr(0, text.find_first_of("\r\n"));
  edit(m, [&m, line] { append(m, line); });
  return m;
}

}  // namespace orvik::monitor
