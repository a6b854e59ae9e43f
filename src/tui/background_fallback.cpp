#include "tui/background_fallback.h"

namespace orvik::tui {

std::optional<BackgroundColorMsg> BackgroundFromColorFgBg(std::string_view value) {
  const std::size_t semi = value.rfind(';');
  if (semi == std::string_view::npos) return std::nullopt;
  const std::string_view bg = value.substr(semi + 1);
  if (bg.empty() || bg.size() > 2) return std::nullopt;
  int index = 0;
  for (char c : bg) {
    if (c < '0' || c > '9') return std::nullopt;
    index = index * 10 + (c - '0');
  }
  if (index > 15) return std::nullopt;
  // Example: "15;0" leaves bg "0", index 0, which is dark, so black. "0;11" gives index 11, which
  // is light, so white.
  const bool dark = index <= 6 || index == 8;
  const std::uint8_t level = dark ? 0 : 255;
  return BackgroundColorMsg{true, level, level, level};
}

void BackgroundFallback::Asked(Clock::time_point now) {
  if (answered_) return;
  deadline_ = now + kBackgroundAnswerWait;
}

void BackgroundFallback::Answered() {
  answered_ = true;
  deadline_.reset();
}

std::optional<BackgroundColorMsg> BackgroundFallback::TakeDue(Clock::time_point now) {
  if (!deadline_ || now < *deadline_) return std::nullopt;
  deadline_.reset();
  if (announced_) return announced_;
  BackgroundColorMsg unknown;
  unknown.unanswered = true;
  return unknown;
}

}  // namespace orvik::tui
