#include "tui/thread_pool.h"

#include <signal.h>

namespace orvik::tui {

ThreadPool::ThreadPool(std::size_t maxThreads) : maxThreads_(maxThreads > 0 ? maxThreads : 1) {}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
    queue_.clear();
  }
  cv_.notify_all();
  for (auto& t : threads_) t.join();
}

void ThreadPool::Submit(std::function<void()> work) {
  std::unique_lock<std::mutex> lock(mu_);
  if (stopping_) return;
  queue_.push_back(std::move(work));
  if (idle_ < queue_.size() && threads_.size() < maxThreads_) {
    // New threads inherit the creating thread's signal mask.
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : {SIGWINCH, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGPIPE}) {
      sigaddset(&block, sig);
    }
    pthread_sigmask(SIG_BLOCK, &block, &old);
    threads_.emplace_back([this] { worker(); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  lock.unlock();
  cv_.notify_one();
}

void ThreadPool::worker() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    ++idle_;
    cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_) return;
    auto work = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    work();
    lock.lock();
  }
}

}  // namespace orvik::tui
