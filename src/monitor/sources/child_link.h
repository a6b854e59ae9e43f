#pragma once
// A child process spoken to in lines: its standard input and output are a
// socket pair (a write to a child that went away fails, never raises
// SIGPIPE), its standard error is kept for the message when it ends. The
// child runs in a session of its own, so it can never read or write the
// terminal the dashboard draws on.

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/result.h"

namespace orvik::monitor {

class ChildLink {
 public:
  struct Handlers {
    // Each complete line the child wrote, without its line feed; called on
    // the link's own thread.
    std::function<void(std::string_view line)> line;
    // Once, after the child's output closed and it was reaped: its wait
    // status and the last of what it wrote to standard error.
    std::function<void(int status, std::string err)> end;
  };

  // Starts argv (argv[0] looked up in PATH), never through a shell.
  static Result<std::unique_ptr<ChildLink>> Start(const std::vector<std::string>& argv,
                                                  Handlers handlers, std::size_t maxLine);
  ~ChildLink();
  ChildLink(const ChildLink&) = delete;
  ChildLink& operator=(const ChildLink&) = delete;

  // Writes line and a line feed without blocking; false when the child
  // cannot take it (gone, or not reading).
  bool Send(std::string_view line);
  // Closes the child's input and ends it; safe from the link's own thread.
  void Kill();
  // Kill, then waits for the link's thread; never from that thread.
  void Stop();

 private:
  ChildLink() = default;
  void run();

  std::mutex pidMu_;
  pid_t pid_ = -1;  // -1 once reaped
  int in_ = -1;     // our end of the child's stdin and stdout
  int err_ = -1;    // the read end of its stderr
  std::size_t maxLine_ = 0;
  Handlers handlers_;
  std::atomic<bool> killed_{false};
  std::thread reader_;
};

}  // namespace orvik::monitor
