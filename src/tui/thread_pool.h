#pragma once
// A small pool of worker threads for the commands' background work.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace orvik::tui {

class ThreadPool {
 public:
  // Threads are started as work arrives, up to `maxThreads` (at least 1).
  // They block the signals the program loop handles, so those always reach
  // the loop's thread.
  explicit ThreadPool(std::size_t maxThreads);
  // Drops work that has not started and returns at once: work already
  // running is abandoned, never waited for. Its thread ends by itself when
  // the work returns, so work must own (or share) everything it touches.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void Submit(std::function<void()> work);

 private:
  // Shared with the workers, which may outlive the pool.
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<std::function<void()>> queue;
    std::size_t threads = 0;
    std::size_t idle = 0;
    bool stopping = false;
  };
  static void worker(std::shared_ptr<State> state);

  std::size_t maxThreads_;
  std::shared_ptr<State> state_;
};

}  // namespace orvik::tui
