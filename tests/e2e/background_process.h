#pragma once
// A program that runs beside a test (the demo job service), stopped with
// SIGTERM, and killed if it does not stop, when the test is done with it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvik::e2e {

class BackgroundProcess {
 public:
  // Starts argv[0] (a path) with a minimal environment; its standard output
  // and error go to logPath. nullptr when it cannot be started.
  static std::unique_ptr<BackgroundProcess> Start(const std::vector<std::string>& argv,
                                                  const std::string& logPath);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  bool Running();
  // Sends a signal; false once it has ended.
  bool Signal(int sig);
  // Waits up to `seconds` for it to end; its exit code, or nullopt while it
  // still runs. -1 when a signal ended it.
  std::optional<int> Wait(double seconds);
  // SIGTERM, up to 10 s to end, then SIGKILL. The exit code, or -1 when a
  // signal ended it. Later calls return the same value.
  int Stop();
  // What it wrote so far.
  std::string Log() const;

 private:
  BackgroundProcess() = default;
  int pid_ = -1;
  int exitCode_ = -1;
  bool reaped_ = false;
  std::string logPath_;
};

}  // namespace orvik::e2e
