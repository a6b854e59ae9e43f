#pragma once
// A small pool of worker threads for the commands' background work.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orvik::tui {

class ThreadPool {
 public:
  // Threads are started as work arrives, up to `maxThreads` (at least 1).
  // They block the signals the program loop handles, so those always reach
  // the loop's thread.
  explicit ThreadPool(std::size_t maxThreads);
  // Drops work that has not started and waits for the work that has.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void Submit(std::function<void()> work);

 private:
  void worker();

  std::size_t maxThreads_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace orvik::tui
