#pragma once
// The non-generic half of a program loop: the terminal (or its headless
// stand-in), signals, input decoding, the wake-up of background work, and
// the renderer. The loop asks it to wait for the next thing to happen.

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "tui/color_profile.h"
#include "tui/input.h"
#include "tui/message.h"
#include "tui/program_options.h"
#include "tui/renderer.h"
#include "tui/signals.h"
#include "tui/terminal.h"
#include "tui/view.h"
#include "tui/waker.h"

namespace orvik::tui {

class Session {
 public:
  using Clock = std::chrono::steady_clock;

  // What one Wait brought.
  struct Events {
    std::vector<InputEvent> input;
    std::optional<TerminalSize> resized;  // a new window size
    bool repaint = false;                 // the terminal was taken back: draw again
    int terminate = 0;                    // a termination signal arrived
    bool inputClosed = false;             // the terminal went away
    // More input is waiting than one Wait reads (a long paste): the loop
    // applies it before it draws.
    bool inputPending = false;

    void clear() {
      input.clear();
      inputPending = false;
      resized.reset();
      repaint = false;
      terminate = 0;
      inputClosed = false;
    }
  };

  // Refuses (with the reason) when there is no terminal, unless headless.
  static Result<std::unique_ptr<Session>> Start(const ProgramOptions& opts);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Gives the terminal back and removes the signal handlers; repeatable.
  void Close();

  TerminalSize size() const { return size_; }
  ColorProfile profile() const { return profile_; }
  bool consoleFont() const { return consoleFont_; }
  // The background COLORFGBG announces, if it announces one.
  std::optional<BackgroundColorMsg> announcedBackground() const { return announcedBackground_; }
  // Wakes Wait from any thread.
  Waker& waker() { return waker_; }

  // Bytes of input one Wait reads at most, when that much has arrived.
  static constexpr std::size_t kMaxReadPerWait = 64 * 1024;

  // Blocks until input, a signal or a wake-up arrives, or `until` passes,
  // and adds what happened to `ev`: all the input that has arrived, up to
  // kMaxReadPerWait. Flushes a cut escape sequence whose time
  // is up. Suspension (ctrl+z, SIGTSTP) happens in here.
  void Wait(std::optional<Clock::time_point> until, Events& ev);

  void Render(const View& view) { renderer_->Render(view); }
  void SendControl(std::string_view seq) { renderer_->SendControl(seq); }
  // The bell and a desktop notification with the text (notification.h).
  void Notify(std::string_view text);

 private:
  explicit Session(const ProgramOptions& opts);
  void readInput(Events& ev);
  // Reads one chunk and decodes it; returns the bytes read, 0 when there
  // were none or the input ended.
  std::size_t readChunk(Events& ev);
  void handleSignals(const SignalEvents& sig, Events& ev);
  void suspend(Events& ev);
  void takeBack(Events& ev);
  void checkSize(Events& ev);

  ProgramOptions opts_;
  std::optional<Terminal> terminal_;
  std::unique_ptr<SignalWatcher> signals_;
  std::unique_ptr<Renderer> ownRenderer_;
  Renderer* renderer_ = nullptr;
  Waker waker_;
  InputDecoder decoder_;
  std::vector<InputEvent> decoded_;
  int inputFd_ = -1;
  TerminalSize size_;
  ColorProfile profile_ = ColorProfile::Ansi16;
  bool consoleFont_ = false;
  std::optional<BackgroundColorMsg> announcedBackground_;
  bool osc777_ = false;  // the terminal shows OSC 777 notifications
  bool tmux_ = false;    // inside tmux: notifications also go wrapped
};

}  // namespace orvik::tui
