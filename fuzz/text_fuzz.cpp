// The renderer's text path: untrusted text through safeText, then truncate,
// fillLine and the width functions. Displayed data must never reach the
// terminal as a control sequence, and every cut must respect its width.
//
// Input layout: byte 0 is the width (-2..125), the rest is the text.

#include <cstddef>
#include <cstdint>

#include "base/utf8.h"
#include "fuzz_check.h"
#include "monitor/view/panel.h"
#include "monitor/view/text.h"
#include "tui/width.h"

using namespace orvik;

namespace {

int widestLine(std::string_view s) {
  return tui::Width(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int w = static_cast<int>(data[0] % 128) - 2;
  const std::string_view raw = fuzz::AsText(data + 1, size - 1);

  // safeText: valid UTF-8 with no controls but tab, and no C1 code points.
  const std::string safe = monitor::safeText(raw);
  FUZZ_CHECK(RepairUTF8(safe) == safe);
  for (std::size_t pos = 0; pos < safe.size();) {
    const DecodedRune d = DecodeRune(safe, pos);
    FUZZ_CHECK(d.rune == U'\t' || (d.rune >= 0x20 && d.rune != 0x7f));
    FUZZ_CHECK(d.rune < 0x80 || d.rune > 0x9f);
    pos += d.size;
  }
  FUZZ_CHECK(monitor::safeText(safe) == safe);

  // truncate: a prefix of its input, within w columns as the frame counts
  // them, with "…" only when it had to cut short of w.
  const std::string cut = monitor::truncate(safe, w);
  if (w <= 0) {
    FUZZ_CHECK(cut.empty());
  } else if (cut != safe) {
    std::string_view kept = cut;
    if (kept.ends_with("…") && !safe.starts_with(kept)) kept.remove_suffix(3);
    FUZZ_CHECK(safe.starts_with(kept));
    FUZZ_CHECK(tui::Width(cut) <= w);
  }

  // fillLine: exactly w columns for one line of safe text.
  const std::string_view firstLine = std::string_view(safe).substr(0, safe.find('\n'));
  const std::string filled = monitor::fillLine(firstLine, w);
  FUZZ_CHECK(filled.find('\x1b') == std::string::npos);
  if (w <= 0) {
    FUZZ_CHECK(filled.empty());
  } else {
    FUZZ_CHECK(widestLine(filled) == w);
  }

  // Cut works on any text, styled or not: no line wider than w, and text that
  // fits comes back whole (tabs expanded).
  for (std::string_view text : {std::string_view(safe), raw}) {
    const std::string c = tui::Cut(text, w);
    FUZZ_CHECK(widestLine(c) <= std::max(w, 0));
    if (w >= 0 && widestLine(text) <= w) FUZZ_CHECK(c == tui::ExpandTabs(text));
  }
  return 0;
}
