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

std::string NotificationText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const DecodedRune d = DecodeRune(text, pos);
    const char32_t r = d.rune;
    if (r == kInvalidRune || (r >= 0x80 && r <= 0x9f)) {
      AppendRune(out, kReplacementRune);
    } else if (r < 0x20) {
      AppendRune(out, 0x2400 + r);
    } else if (r == 0x7f) {
      AppendRune(out, 0x2421);
    } else {
      out.append(text.substr(pos, d.size));
    }
    pos += d.size;
  }
  if (out.size() <= kNotificationMaxBytes) return out;
  return std::string(out, 0, CharBoundaryBefore(out, kNotificationMaxBytes));
}

std::string NotificationSequence(std::string_view text, bool osc777) {
  const std::string safe = NotificationText(text);
  std::string seq(kBell);
  seq.append(kOsc).append("9;").append(safe).append(kST);
  if (osc777) seq.append(kOsc).append("777;notify;orvik;").append(safe).append(kST);
  return seq;
}

}  // namespace orvik::tui
