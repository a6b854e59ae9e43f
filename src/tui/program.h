#pragma once
// The program loop in the model–update–view style.
//
// A model M provides
//   using Msg = tui::Msg<...the application's messages...>;
//   tui::Cmd<Msg> Init() const;
//   std::pair<M, tui::Cmd<Msg>> Update(const Msg&) const;   (or by value,
//                                      which receives the message moved)
//   tui::View View() const;
//   bool ChangesView(const Msg&) const;                       (optional: false
//                                      for a message after which View would
//                                      show the same, which then costs no frame)
//   bool TakesTypedText() const;                              (optional: true
//                                      while a run of typed characters should
//                                      arrive as one TypedTextMsg, such as
//                                      while a text input has the keys)
// RunProgram owns the model: it calls Init once, Update for every message,
// and View when the model may have changed, at most once a frame interval.
// All the input that has arrived is applied before the next frame, so keys
// never wait behind a frame each, and a long paste costs one frame.
// Commands run on a small thread pool (tasks) or the loop's own timer queue
// (ticks). The loop sleeps in poll() on the terminal, the signal pipe and the
// queue of finished tasks together, so it never spins.

#include <chrono>
#include <concepts>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "tui/background_fallback.h"
#include "tui/command.h"
#include "tui/input.h"
#include "tui/message.h"
#include "tui/message_queue.h"
#include "tui/program_options.h"
#include "tui/session.h"
#include "tui/signals.h"
#include "tui/thread_pool.h"
#include "tui/timer_queue.h"
#include "tui/view.h"

namespace orvik::tui {

// Asks the terminal for its background colour (OSC 11).
inline constexpr std::string_view kBackgroundColorQuery = "\x1b]11;?\x07";

namespace detail {

// Input events applied at most while further input holds the frame back.
inline constexpr std::size_t kMaxEventsPerFrame = 4 * 1024 * 1024;

template <class M>
class Loop {
 public:
  using Msg = typename M::Msg;
  using Clock = std::chrono::steady_clock;

  Loop(Session& session, M model, const ProgramOptions& opts)
      : session_(session),
        model_(std::move(model)),
        queue_(std::make_shared<MessageQueue<Msg>>(session.waker())),
        frameInterval_(opts.frameInterval),
        fallback_(session.announcedBackground()),
        pool_(opts.workers) {}

  // An exception out of the model ends the loop as an error, so that the
  // terminal is still given back in order.
  Status Run() {
    try {
      return run();
    } catch (const std::exception& e) {
      return Error(std::string("program failed: ") + e.what());
    } catch (...) {
      return Error("program failed: unknown exception");
    }
  }

  // Work still running keeps its share of the queue; closing it here, while
  // the session's waker still exists, makes its late message a no-op.
  ~Loop() { queue_->Close(); }
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  M TakeModel() { return std::move(*model_); }

 private:
  Status run() {
    execute(model_->Init());
    TerminalSize size = session_.size();
    deliver(Msg(WindowSizeMsg{size.width, size.height}));
    deliver(Msg(ColorProfileMsg{session_.profile(), session_.consoleFont()}));
    Session::Events ev;
    while (!quit_) {
      auto now = Clock::now();
      if (dirty_ && now >= nextFrame_ && !holdFrame()) render(now);
      std::optional<Clock::time_point> until = timers_.NextDeadline();
      if (auto fb = fallback_.Deadline()) until = until ? std::min(*until, *fb) : *fb;
      if (dirty_) until = until ? std::min(*until, nextFrame_) : nextFrame_;
      ev.clear();
      session_.Wait(until, ev);
      if (ev.terminate != 0) {
        return Error(std::string("terminated by ") + std::string(SignalName(ev.terminate)));
      }
      if (ev.inputClosed) return Error("the terminal was closed");
      if (ev.repaint) dirty_ = true;
      inputPending_ = ev.inputPending;
      inputSinceFrame_ += ev.input.size();
      deliverInput(ev.input);
      if (quit_) return Status::Ok();
      if (ev.resized) deliver(Msg(WindowSizeMsg{ev.resized->width, ev.resized->height}));
      queue_->TakeAll(finished_);
      while (!finished_.empty() && !quit_) {
        Msg m = std::move(finished_.front());
        finished_.pop_front();
        deliver(std::move(m));
      }
      finished_.clear();
      if (auto bg = fallback_.TakeDue(Clock::now()); bg && !quit_) deliver(Msg(*bg));
      if (!quit_)
        timers_.FireDue(Clock::now(), [this](Msg m) {
          if (!quit_) deliver(std::move(m));
        });
    }
    return Status::Ok();
  }

  // Input waiting to be read holds the frame back, so that it shows the
  // input applied; endless input still gets a frame now and then.
  bool holdFrame() const { return inputPending_ && inputSinceFrame_ < kMaxEventsPerFrame; }

  bool takesTypedText() const {
    if constexpr (requires(const M& m) {
                    { m.TakesTypedText() } -> std::convertible_to<bool>;
                  }) {
      return model_->TakesTypedText();
    } else {
      return false;
    }
  }

  void deliverInput(std::vector<InputEvent>& input) {
    for (std::size_t i = 0; i < input.size() && !quit_; ++i) {
      auto& in = input[i];
      if (const auto* key = std::get_if<KeyMsg>(&in); key != nullptr && takesTypedText()) {
        std::string_view ch = TypedCharacter(*key);
        if (!ch.empty()) {
          // The run ends at the first key that types nothing.
          std::string text(ch);
          for (; i + 1 < input.size(); ++i) {
            const auto* next = std::get_if<KeyMsg>(&input[i + 1]);
            if (next == nullptr || (ch = TypedCharacter(*next)).empty()) break;
            text.append(ch);
          }
          deliver(Msg(TypedTextMsg{std::move(text)}));
          continue;
        }
      }
      if (std::holds_alternative<BackgroundColorMsg>(in)) fallback_.Answered();
      std::visit([this](auto& e) { deliver(Msg(std::move(e))); }, in);
    }
  }

  void deliver(Msg msg) {
    if (quit_) return;
    if (std::holds_alternative<QuitMsg>(msg)) {
      quit_ = true;
      return;
    }
    // A model may tell of messages that leave what it shows as it was (a
    // timer that only starts background work); they cost no frame.
    bool redraw = true;
    if constexpr (requires(const M& m, const Msg& x) {
                    { m.ChangesView(x) } -> std::convertible_to<bool>;
                  }) {
      redraw = model_->ChangesView(msg);
    }
    auto&& [next, cmd] = model_->Update(std::move(msg));
    if constexpr (std::is_move_assignable_v<M>) {
      *model_ = std::move(next);
    } else {
      model_.emplace(std::move(next));
    }
    if (redraw) dirty_ = true;
    execute(std::move(cmd));
  }

  void execute(Cmd<Msg>&& cmd) {
    using Kind = typename Cmd<Msg>::Kind;
    switch (cmd.kind()) {
      case Kind::None:
        break;
      case Kind::Task:
        pool_.Submit([work = std::move(cmd.work()), queue = queue_] {
          // A task that throws has no message to give; the loop goes on.
          try {
            queue->Push(work());
          } catch (...) {
          }
        });
        break;
      case Kind::Tick:
        timers_.Add(Clock::now() + cmd.delay(), std::move(cmd.fire()));
        break;
      case Kind::Batch:
        for (auto& c : cmd.children()) execute(std::move(c));
        break;
      case Kind::Quit:
        quit_ = true;
        break;
      case Kind::RequestBackgroundColor:
        session_.SendControl(kBackgroundColorQuery);
        fallback_.Asked(Clock::now());
        break;
      case Kind::Notify:
        session_.Notify(cmd.text());
        break;
    }
  }

  void render(Clock::time_point now) {
    session_.Render(model_->View());
    dirty_ = false;
    inputSinceFrame_ = 0;
    nextFrame_ = now + frameInterval_;
  }

  Session& session_;
  std::optional<M> model_;
  std::shared_ptr<MessageQueue<Msg>> queue_;
  std::deque<Msg> finished_;
  TimerQueue<Msg> timers_;
  std::chrono::nanoseconds frameInterval_;
  BackgroundFallback fallback_;
  Clock::time_point nextFrame_{};
  bool dirty_ = false;
  bool quit_ = false;
  bool inputPending_ = false;
  std::size_t inputSinceFrame_ = 0;  // input events applied since the last frame
  // Last, so that it is destroyed first: no queued task starts after that.
  ThreadPool pool_;
};

}  // namespace detail

// Runs the program until the model asks to quit and returns the final model;
// or returns an error: no terminal, the terminal closed, a termination
// signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT), or an exception from the model.
// The terminal is given back in every case before this returns. Background
// work still running at the end is not waited for: it finishes on its own
// thread and its message is dropped.
template <class M>
Result<M> RunProgram(M model, ProgramOptions opts = {}) {
  auto started = Session::Start(opts);
  if (!started.ok()) return started.error();
  std::unique_ptr<Session> session = std::move(started.value());
  auto loop = std::make_unique<detail::Loop<M>>(*session, std::move(model), opts);
  Status status = loop->Run();
  session->Close();
  if (!status.ok()) return status.error();
  M result = loop->TakeModel();
  loop.reset();
  return result;
}

}  // namespace orvik::tui
