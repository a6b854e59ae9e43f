#include "tui/notification.h"

#include "base/text_cap.h"
#include "base/utf8.h"

namespace orvik::tui {

namespace {

constexpr std::string_view kBell = "\x07";
constexpr std::string_view kOsc = "\x1b]";
constexpr std::string_view kST = "\x1b\\";

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool WantsOsc777(const EnvLookup& env) {
  if (!env) return false;
  const char* term = env("TERM");
  if (term == nullptr) return false;
  const std::string_view t(term);
  return startsWith(t, "foot") || startsWith(t, "rxvt-unicode");
}

namespace {

std::string safeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const DecodedRune d = DecodeRune(text, pos);
    const char32_t r = d.rune;
    // Invalid UTF-8 and the C1 range 0x80–0x9f become U+FFFD. C1 is tested on the decoded rune, so
    // its two-byte UTF-8 form is caught too.
    if (r == kInvalidRune || (r >= 0x80 && r <= 0x9f)) {
      AppendRune(out, kReplacementRune);
    } else if (r < 0x20) {
      // C0 maps onto the control pictures block, for example tab 0x09 becomes U+2409 and ESC 0x1b
      // becomes U+241B.
      AppendRune(out, 0x2400 + r);
    } else if (r == 0x7f) {
      AppendRune(out, 0x2421);
    } else {
      // A valid rune keeps its original bytes, d.size of them.
      out.append(text.substr(pos, d.size));
    }
    pos += d.size;
  }
  return out;
}

// The longest start of safe text within max bytes, on a character boundary.
std::string cutTo(std::string safe, std::size_t max) {
  if (safe.size() <= max) return safe;
  safe.resize(CharBoundaryBefore(safe, max));
  return safe;
}

}  // namespace

std::string NotificationText(std::string_view text) {
  return cutTo(safeText(text), kNotificationMaxBytes);
}

std::string NotificationText(std::string_view head, std::string_view tail) {
  std::string h = safeText(head);
  const std::string t = cutTo(safeText(tail), kNotificationMaxBytes);
  // t is at most kNotificationMaxBytes, so this never underflows. For example, a 250-byte tail
  // leaves 6 bytes for head.
  const std::size_t room = kNotificationMaxBytes - t.size();
  if (h.size() > room) {
    // When even the cut mark does not fit in room, head is dropped whole and no mark is added.
    h = room < kCutMark.size() ? std::string() : cutTo(std::move(h), room - kCutMark.size());
    if (room >= kCutMark.size()) h.append(kCutMark);
  }
  return h + t;
}

bool InsideTmux(const EnvLookup& env) {
  return env && env("TMUX") != nullptr;
}

std::string TmuxPassthrough(std::string_view controlString) {
  std::string out("\x1bPtmux;");
  for (const char c : controlString) {
    // An ESC is doubled so that an ESC inside the string cannot be read as the closing ST of the
    // passthrough.
    if (c == '\x1b') out.push_back(c);
    out.push_back(c);
  }
  out.append(kST);
  return out;
}

std::string NotificationSequence(std::string_view text, bool osc777, bool tmux) {
  const std::string safe = NotificationText(text);
  std::string strings;
  strings.append(kOsc).append("9;").append(safe).append(kST);
  if (osc777) strings.append(kOsc).append("777;notify;orvik;").append(safe).append(kST);
  std::string seq(kBell);
  seq += strings;
  // The BEL is not repeated inside the wrapper, since tmux passes the bell on itself.
  if (tmux) seq += TmuxPassthrough(strings);
  return seq;
}

}  // namespace orvik::tui
