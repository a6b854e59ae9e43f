#pragma once
// The loop's own timers: one queue ordered by deadline, served by the poll()
// timeout, instead of a sleeping thread per timer.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
#include <vector>

namespace orvik::tui {

template <class M>
class TimerQueue {
 public:
  using Clock = std::chrono::steady_clock;
  using Fire = std::function<M(std::chrono::system_clock::time_point)>;

  void Add(Clock::time_point deadline, Fire fire) {
    heap_.push(Entry{deadline, next_++, std::move(fire)});
  }

  std::optional<Clock::time_point> NextDeadline() const {
    if (heap_.empty()) return std::nullopt;
    return heap_.top().deadline;
  }

  // Fires every timer due at `now`, in deadline order (ties in the order
  // added), handing each message to `deliver`.
  template <class Deliver>
  void FireDue(Clock::time_point now, Deliver&& deliver) {
    while (!heap_.empty() && heap_.top().deadline <= now) {
      Fire fire = std::move(const_cast<Entry&>(heap_.top()).fire);
      heap_.pop();
      deliver(fire(std::chrono::system_clock::now()));
    }
  }

  bool empty() const { return heap_.empty(); }

 private:
  struct Entry {
    Clock::time_point deadline;
    std::uint64_t seq;
    Fire fire;
    bool operator>(const Entry& o) const {
      return deadline != o.deadline ? deadline > o.deadline : seq > o.seq;
    }
  };
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap_;
  std::uint64_t next_ = 0;
};

}  // namespace orvik::tui
