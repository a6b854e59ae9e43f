/*
 * Builds and drives what a program loop waits on. Start checks TERM before touching the terminal
 * and detects colours and notification support. It then either wires a headless input and
 * renderer, or opens the terminal, installs the signal watcher and enters raw mode, in that order.
 * Wait polls the waker, the signal pipe and the input together, and sends what is ready into
 * readInput or handleSignals. Suspending, taking the terminal back and signal-driven resizes all
 * end in checkSize, which keeps size_, the renderer and Events::resized in step.
 */
#include "tui/session.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "tui/background_fallback.h"
#include "tui/notification.h"
#include "tui/terminfo.h"

namespace orvik::tui {

namespace {

// Used when headless without a renderer: every call drops its argument, so the rest of Session
// calls renderer_ without null checks.
class DiscardRenderer : public Renderer {
 public:
  void Render(const View&) override {}
  void Resize(int, int) override {}
  void Invalidate() override {}
  void SendControl(std::string_view) override {}
};

// With no deadline this returns -1, so poll blocks until something is ready; once the deadline is
// past it returns 0. Otherwise it returns the milliseconds left, capped at one day so the int cast
// cannot overflow; 2.3 ms left gives 3.
int pollTimeoutMs(std::optional<Session::Clock::time_point> until) {
  if (!until) return -1;
  auto left = *until - Session::Clock::now();
  if (left <= Session::Clock::duration::zero()) return 0;
  // Rounded up: waking a little early would only spin once more.
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, 24LL * 3600 * 1000));
}

// A zero-timeout poll: true only when a read would find bytes right now, so readInput can stop
// instead of blocking.
bool inputWaiting(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

// Only a decoded key whose text is exactly ctrl+z counts; any other event kind gives nullptr from
// get_if.
bool isSuspendKey(const InputEvent& e) {
  const auto* key = std::get_if<KeyMsg>(&e);
  return key != nullptr && key->text == "ctrl+z";
}

}  // namespace

Session::Session(const ProgramOptions& opts) : opts_(opts) {}

Result<std::unique_ptr<Session>> Session::Start(const ProgramOptions& opts) {
  std::unique_ptr<Session> s(new Session(opts));
  // The waker is checked first, so a failure here leaves the terminal untouched.
  if (!s->waker_.ok()) return Error("cannot create the wake-up descriptor");
  const EnvLookup env =
      opts.env ? opts.env : EnvLookup([](const char* name) { return std::getenv(name); });
  if (!opts.headless) {
    // Before anything is written: a terminal that cannot show the display is
    // left exactly as it was.
    if (Status st = CheckTerminalType(env("TERM")); !st.ok()) return st.error();
  }
  const TerminfoColors terminfo =
      opts.terminfo ? opts.terminfo : TerminfoColors(TerminfoColorCount);
  // An explicit profile in the options skips detection entirely.
  s->profile_ = opts.colorProfile ? *opts.colorProfile : DetectColorProfile(env, terminfo);
  s->consoleFont_ = ConsoleFontType(env("TERM"));
  if (const char* fgbg = env("COLORFGBG")) s->announcedBackground_ = BackgroundFromColorFgBg(fgbg);
  s->osc777_ = WantsOsc777(env);
  s->tmux_ = InsideTmux(env);
  // Headless: no terminal and no signal watcher, and the size comes from the options. A renderer
  // passed in is used as is and not owned.
  if (opts.headless) {
    s->inputFd_ = opts.inputFd;
    s->size_ = {opts.width, opts.height};
    if (opts.renderer) {
      s->renderer_ = opts.renderer;
    } else {
      s->ownRenderer_ = std::make_unique<DiscardRenderer>();
      s->renderer_ = s->ownRenderer_.get();
    }
    return s;
  }
  // Every early return below destroys s, whose destructor runs Close: Leave when the terminal was
  // entered, and removal of installed handlers.
  auto term = Terminal::Open(opts.inputFd, opts.outputFd);
  if (!term.ok()) return term.error();
  s->terminal_.emplace(std::move(term.value()));
  // Handlers first, so that no signal can leave a raw terminal behind.
  auto watcher = SignalWatcher::Install();
  if (!watcher.ok()) return watcher.error();
  s->signals_ = std::move(watcher.value());
  if (Status st = s->terminal_->Enter(); !st.ok()) return st.error();
  s->inputFd_ = opts.inputFd;
  s->size_ = s->terminal_->Size();
  const char* type = env("TERM");
  // The option wins, then the terminfo answer for TERM, then true when terminfo has none.
  const bool scrollRegion =
      opts.scrollRegion.value_or(TerminfoScrollRegion(type != nullptr ? type : "").value_or(true));
  s->ownRenderer_ =
      std::make_unique<TerminalRenderer>(opts.outputFd, s->profile_, s->size_.height, scrollRegion);
  s->renderer_ = s->ownRenderer_.get();
  return s;
}

void Session::Notify(std::string_view text) {
  renderer_->SendControl(NotificationSequence(text, osc777_, tmux_));
}

Session::~Session() {
  Close();
}

// Leave returns at once when not entered, and resetting an empty signals_ does nothing, so a
// second Close, or the destructor after one, has no further effect.
void Session::Close() {
  if (terminal_) terminal_->Leave();
  signals_.reset();
}

void Session::Wait(std::optional<Clock::time_point> until, Events& ev) {
  // A partly received escape sequence shortens the wait to its flush deadline, so a lone ESC is
  // still delivered when nothing else arrives.
  if (auto flush = decoder_.FlushDeadline()) until = until ? std::min(*until, *flush) : *flush;
  pollfd fds[3];
  nfds_t n = 0;
  // Slot 0 is always the waker; the signal and input slots exist only with a watcher and an open
  // input, hence the tracked indices.
  fds[n++] = {waker_.fd(), POLLIN, 0};
  int sigIndex = -1, inIndex = -1;
  if (signals_) {
    sigIndex = static_cast<int>(n);
    fds[n++] = {signals_->fd(), POLLIN, 0};
  }
  if (inputFd_ >= 0) {
    inIndex = static_cast<int>(n);
    fds[n++] = {inputFd_, POLLIN, 0};
  }
  int ready = poll(fds, n, pollTimeoutMs(until));
  if (ready < 0) return;  // EINTR: a signal, whose byte is on the pipe now
  // Draining the waker keeps the next poll from returning at once.
  if (fds[0].revents != 0) waker_.Clear();
  if (sigIndex >= 0 && fds[sigIndex].revents != 0) handleSignals(signals_->Take(), ev);
  if (inIndex >= 0 && fds[inIndex].revents != 0) readInput(ev);
  // Checked after reading, since new bytes may have completed the pending sequence or moved its
  // deadline.
  if (auto flush = decoder_.FlushDeadline(); flush && Clock::now() >= *flush) {
    decoder_.Flush(ev.input);
  }
}

void Session::readInput(Events& ev) {
  // Everything that has arrived is read now, so that the loop applies it
  // before its next frame instead of drawing once per read.
  std::size_t total = 0;
  // Stops when a chunk yields nothing, the input closes, no bytes are ready or the cap is reached;
  // only the cap sets inputPending. A 100 KiB paste: four 16 KiB reads reach 64 KiB, the loop
  // ends, inputPending is set.
  while (total < kMaxReadPerWait) {
    const std::size_t n = readChunk(ev);
    if (n == 0 || inputFd_ < 0) return;
    total += n;
    if (!inputWaiting(inputFd_)) return;
  }
  ev.inputPending = true;
}

std::size_t Session::readChunk(Events& ev) {
  char buf[16384];
  ssize_t n = read(inputFd_, buf, sizeof buf);
  // An interrupted or empty non-blocking read reports nothing and leaves the input open.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  if (n <= 0) {
    // End of input: with a terminal that means it is gone; a headless
    // input simply has nothing more to say.
    inputFd_ = -1;
    if (terminal_) ev.inputClosed = true;
    return 0;
  }
  // decoded_ is a reused member buffer; its events are moved into ev.input.
  decoded_.clear();
  decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), decoded_, Clock::now());
  for (auto& e : decoded_) {
    // The suspend key is intercepted only with a real terminal and the option on; otherwise it is
    // delivered like any other key.
    if (terminal_ && opts_.suspendKey && isSuspendKey(e)) {
      suspend(ev);
    } else {
      ev.input.push_back(std::move(e));
    }
  }
  return static_cast<std::size_t>(n);
}

// A stop is handled before a continue, and the resize check runs last so it sees the size after
// any takeBack.
void Session::handleSignals(const SignalEvents& sig, Events& ev) {
  if (sig.terminate != 0) ev.terminate = sig.terminate;
  if (sig.suspend) suspend(ev);
  if (sig.continued) takeBack(ev);
  if (sig.resized) checkSize(ev);
}

// Leave hands the terminal to the shell, StopProcess blocks until the process is continued, and
// takeBack then re-enters raw mode.
void Session::suspend(Events& ev) {
  if (!terminal_ || !signals_) return;
  terminal_->Leave();
  signals_->StopProcess();
  takeBack(ev);
}

void Session::takeBack(Events& ev) {
  if (!terminal_) return;
  // Whatever ran meanwhile may have changed the settings and the screen.
  if (Status st = terminal_->Enter(); !st.ok()) {
    // A failed re-entry is reported to the loop as closed input rather than drawing to a terminal
    // in an unknown state.
    ev.inputClosed = true;
    return;
  }
  renderer_->Invalidate();
  ev.repaint = true;
  checkSize(ev);
}

void Session::checkSize(Events& ev) {
  if (!terminal_) return;
  TerminalSize now = terminal_->Size();
  // With repaint set the size is reported even when unchanged, so a taken-back terminal always
  // gets a Resize and ev.resized.
  if (now.width == size_.width && now.height == size_.height && !ev.repaint) return;
  size_ = now;
  renderer_->Resize(now.width, now.height);
  ev.resized = now;
}

}  // namespace orvik::tui
