#include "tui/thread_pool.h"

#include <signal.h>

#include <thread>

namespace orvik::tui {

ThreadPool::ThreadPool(std::size_t maxThreads)
    : maxThreads_(maxThreads > 0 ? maxThreads : 1), state_(std::make_shared<State>()) {}

ThreadPool::~ThreadPool() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->stopping = true;
    dropped.swap(state_->queue);
  }
  state_->cv.notify_all();
  // `dropped` goes here, on the caller's thread, with whatever it captured.
}

void ThreadPool::Submit(std::function<void()> work) {
  std::unique_lock<std::mutex> lock(state_->mu);
  if (state_->stopping) return;
  state_->queue.push_back(std::move(work));
  if (state_->idle < state_->queue.size() && state_->threads < maxThreads_) {
    // New threads inherit the creating thread's signal mask.
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : {SIGWINCH, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGPIPE}) {
      sigaddset(&block, sig);
    }
    pthread_sigmask(SIG_BLOCK, &block, &old);
    std::thread(worker, state_).detach();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ++state_->threads;
  }
  lock.unlock();
  state_->cv.notify_one();
}

// The thread's own reference keeps the state alive after the pool is gone.
void ThreadPool::worker(std::shared_ptr<State> state) {
  std::unique_lock<std::mutex> lock(state->mu);
  for (;;) {
    ++state->idle;
    state->cv.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
    --state->idle;
    if (state->stopping) return;
    auto work = std::move(state->queue.front());
    state->queue.pop_front();
    lock.unlock();
    work();
    // Whatever the work captured goes before the lock is taken again.
    work = nullptr;
    lock.lock();
  }
}

}  // namespace orvik::tui
