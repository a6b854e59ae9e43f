#pragma once
// Messages from background work to the loop's thread, with a wake-up of the
// loop's poll() for every push. Work abandoned at shutdown may still push
// after the loop is gone: the queue is shared with it, and a closed queue
// drops what arrives without touching the waker.

#include <deque>
#include <mutex>
#include <utility>

#include "tui/waker.h"

namespace orvik::tui {

template <class M>
class MessageQueue {
 public:
  explicit MessageQueue(Waker& waker) : waker_(waker) {}

  // Any thread. Under the lock, so Close knows no wake-up is under way.
  void Push(M msg) {
    std::lock_guard<std::mutex> lock(mu_);
    if (closed_) return;
    queue_.push_back(std::move(msg));
    waker_.Wake();
  }

  // The loop's thread, before the waker goes: later pushes are dropped.
  void Close() {
    std::deque<M> dropped;
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    dropped.swap(queue_);
  }

  // The loop's thread: moves every queued message into `out`, oldest first.
  void TakeAll(std::deque<M>& out) {
    std::lock_guard<std::mutex> lock(mu_);
    out.swap(queue_);
    queue_.clear();
  }

 private:
  Waker& waker_;
  std::mutex mu_;
  std::deque<M> queue_;
  bool closed_ = false;
};

}  // namespace orvik::tui
