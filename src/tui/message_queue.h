#pragma once
// Messages from background work to the loop's thread, with a wake-up of the
// loop's poll() for every push.

#include <deque>
#include <mutex>
#include <utility>

#include "tui/waker.h"

namespace orvik::tui {

template <class M>
class MessageQueue {
 public:
  explicit MessageQueue(Waker& waker) : waker_(waker) {}

  // Any thread.
  void Push(M msg) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      queue_.push_back(std::move(msg));
    }
    waker_.Wake();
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
};

}  // namespace orvik::tui
