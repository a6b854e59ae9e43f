#pragma once
// Commands: what Init and Update ask the runtime to do besides changing the
// model. A command is a plain value; the empty command asks for nothing.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tui/message.h"

namespace orvik::tui {

template <class M>
class Cmd {
 public:
  using Clock = std::chrono::system_clock;

  enum class Kind { None, Task, Tick, Batch, Quit, RequestBackgroundColor, Notify };

  Cmd() = default;

  // Runs `work` on one of the runtime's background threads and delivers the
  // message it returns to Update. `work` must not touch the model.
  static Cmd Task(std::function<M()> work) {
    Cmd c;
    if (work) {
      c.kind_ = Kind::Task;
      c.work_ = std::move(work);
    }
    return c;
  }

  // After `after`, calls `fire` with the time it fired on the loop's thread
  // and delivers its message. One shot: a periodic timer schedules itself
  // again from Update.
  static Cmd Tick(std::chrono::nanoseconds after, std::function<M(Clock::time_point)> fire) {
    Cmd c;
    if (fire) {
      c.kind_ = Kind::Tick;
      c.after_ = after;
      c.fire_ = std::move(fire);
    }
    return c;
  }

  // Runs every command side by side. Empty commands are left out; a batch of
  // one is that command, a batch of none is the empty command.
  static Cmd Batch(std::vector<Cmd> cmds) {
    std::vector<Cmd> kept;
    for (auto& c : cmds) {
      if (c) kept.push_back(std::move(c));
    }
    if (kept.size() == 1) return std::move(kept.front());
    Cmd c;
    if (!kept.empty()) {
      c.kind_ = Kind::Batch;
      c.batch_ = std::move(kept);
    }
    return c;
  }

  // Ends the program loop; the model as it is now becomes the result.
  static Cmd Quit() {
    Cmd c;
    c.kind_ = Kind::Quit;
    return c;
  }

  // Asks the terminal for its background colour. The answer, if the terminal
  // gives one, arrives as a BackgroundColorMsg. For a terminal that does not
  // answer in time, the background COLORFGBG announces arrives instead (see
  // background_fallback.h); without COLORFGBG nothing arrives.
  static Cmd RequestBackgroundColor() {
    Cmd c;
    c.kind_ = Kind::RequestBackgroundColor;
    return c;
  }

  // Rings the terminal's bell and asks it for a desktop notification with
  // the text (see notification.h). The text is made safe on the way out.
  static Cmd Notify(std::string text) {
    Cmd c;
    c.kind_ = Kind::Notify;
    c.text_ = std::move(text);
    return c;
  }

  explicit operator bool() const { return kind_ != Kind::None; }

  Kind kind() const { return kind_; }
  // The delay of a Tick.
  std::chrono::nanoseconds delay() const { return after_; }
  // The commands of a Batch.
  const std::vector<Cmd>& children() const { return batch_; }
  const std::function<M()>& work() const { return work_; }
  // What the runtime takes from a command it executes, so that a task's
  // captured state (a whole job list, say) is moved rather than copied.
  std::vector<Cmd>& children() { return batch_; }
  std::function<M()>& work() { return work_; }
  std::function<M(Clock::time_point)>& fire() { return fire_; }
  // The text of a Notify.
  const std::string& text() const { return text_; }
  const std::function<M(Clock::time_point)>& fire() const { return fire_; }

  // Runs a Task, or fires a Tick as if its time had come, on the calling
  // thread; Quit gives a QuitMsg. Lets tests execute a model's commands
  // without a terminal. Nothing for the other kinds.
  std::optional<M> RunNow() const {
    switch (kind_) {
      case Kind::Task:
        return work_();
      case Kind::Tick:
        return fire_(Clock::now());
      case Kind::Quit:
        if constexpr (std::is_constructible_v<M, QuitMsg>) return M(QuitMsg{});
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }

 private:
  Kind kind_ = Kind::None;
  std::function<M()> work_;
  std::function<M(Clock::time_point)> fire_;
  std::chrono::nanoseconds after_{0};
  std::vector<Cmd> batch_;
  std::string text_;
};

}  // namespace orvik::tui
