#pragma once
// The background colour a terminal announces in COLORFGBG, standing in for an
// answer to the colour query that never comes (a detached multiplexer, some
// terminals over ssh). A real answer always wins: the stand-in is delivered
// only if none arrived within kBackgroundAnswerWait of the query, and a real
// answer after it is delivered as usual. With nothing announced the stand-in
// says so (`unanswered`), so a program knows when to stop waiting.

#include <chrono>
#include <optional>
#include <string_view>

#include "tui/message.h"

namespace orvik::tui {

// How long the terminal has to answer before COLORFGBG is used.
inline constexpr std::chrono::milliseconds kBackgroundAnswerWait{300};

// COLORFGBG is "fg;bg" (some terminals put a third field in between); the
// background is the last field, one of the 16 basic colour numbers. 0-6 and 8
// are dark and give black; 7 and 9-15 are light and give white. Anything else
// (no ';', "default", a number above 15, an empty value) announces nothing.
std::optional<BackgroundColorMsg> BackgroundFromColorFgBg(std::string_view value);

// Decides when the announced background stands in for the terminal's answer.
// Used by the program loop; time is passed in so that it can be tested.
class BackgroundFallback {
 public:
  using Clock = std::chrono::steady_clock;

  explicit BackgroundFallback(std::optional<BackgroundColorMsg> announced)
      : announced_(announced) {}

  // The query went out at `now`. A terminal that has answered once is known
  // to answer, so later queries arm no stand-in.
  void Asked(Clock::time_point now);
  // A real answer arrived: no stand-in from now on.
  void Answered();
  // When TakeDue will have something to give, if ever.
  std::optional<Clock::time_point> Deadline() const { return deadline_; }
  // The stand-in once its time has come, and only once per query: the
  // announced colour, or an `unanswered` message.
  std::optional<BackgroundColorMsg> TakeDue(Clock::time_point now);

 private:
  std::optional<BackgroundColorMsg> announced_;
  std::optional<Clock::time_point> deadline_;
  bool answered_ = false;
};

}  // namespace orvik::tui
