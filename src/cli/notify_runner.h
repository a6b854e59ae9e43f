#pragma once
// Runs the notification command for the bell's signals: the program named
// by ORVIK_NOTIFY_COMMAND, started directly (never through a shell, so no
// job name is ever read as shell code), with its output discarded, at most
// a few at a time, each ended after a time limit.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "monitor/model/notify_command.h"

namespace orvik::cli {

class NotifyRunner : public monitor::SignalCommand {
 public:
  using Clock = std::chrono::steady_clock;

  struct Options {
    // The program: a path, or a name looked up in PATH.
    std::string program;
    std::size_t maxRunning = 4;
    // Signals waiting for a free place; more are dropped.
    std::size_t maxWaiting = 64;
    std::chrono::nanoseconds timeLimit = std::chrono::seconds(10);
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    // A thread of the runner's own reaps ended commands and kills overdue
    // ones; without it (tests) Reap does that when called.
    bool supervise = true;
  };

  explicit NotifyRunner(Options opts);
  // Kills the commands still running and reaps them: nothing the monitor
  // started outlives it.
  ~NotifyRunner() override;
  NotifyRunner(const NotifyRunner&) = delete;
  NotifyRunner& operator=(const NotifyRunner&) = delete;

  bool Run(const monitor::JobSignal& s) override;

  // Reaps the commands that ended, kills (SIGKILL, the started process
  // only) those past the time limit, and starts waiting ones in their place.
  void Reap();
  // Waits for every running and waiting command to end by itself.
  void WaitAll();

  std::vector<pid_t> Running() const;
  std::size_t Waiting() const;

 private:
  struct Child {
    pid_t pid;
    Clock::time_point deadline;
  };

  // Starts the command or queues the signal; mu_ held.
  void startOrQueue(const monitor::JobSignal& s);
  void start(const monitor::JobSignal& s);
  void reapLocked();
  void supervise();

  Options opts_;
  std::vector<std::string> baseEnv_;  // the monitor's environment without ours
  mutable std::mutex mu_;
  std::condition_variable wake_;
  std::vector<Child> running_;
  std::deque<monitor::JobSignal> waiting_;
  bool failedUntold_ = false;
  bool told_ = false;
  bool stop_ = false;
  std::thread supervisor_;
};

}  // namespace orvik::cli
