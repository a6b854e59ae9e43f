#pragma once
// Signals while a program loop runs. Window changes, termination requests
// and job control are turned into bytes on a pipe that the loop polls (the
// self-pipe); fatal signals give the terminal back with async-signal-safe
// writes and then take their default course.

#include <termios.h>

#include <memory>
#include <string_view>

#include "base/result.h"

namespace orvik::tui {

struct SignalEvents {
  bool resized = false;    // SIGWINCH
  bool suspend = false;    // SIGTSTP
  bool continued = false;  // SIGCONT
  int terminate = 0;       // SIGINT, SIGTERM, SIGHUP or SIGQUIT, if one came
};

class SignalWatcher {
 public:
  // Installs the handlers; only one watcher may exist at a time in a process.
  static Result<std::unique_ptr<SignalWatcher>> Install();
  // Puts the previous handlers back.
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  // Readable when a signal arrived.
  int fd() const { return readFd_; }
  // What arrived since the last call; empties the pipe.
  SignalEvents Take();

  // Stops the process the way the terminal's suspend key would, returning
  // once it is continued. The caller gives the terminal back first.
  void StopProcess();

 private:
  SignalWatcher(int readFd) : readFd_(readFd) {}
  int readFd_;
};

// Registers what a fatal signal (or a second termination request while the
// loop does not react) restores: the restore sequence on `outFd` and the
// saved settings on `inFd`.
void ArmEmergencyRestore(int inFd, int outFd, const struct termios& saved);
void DisarmEmergencyRestore();

// "SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT"; "a signal" for any other.
std::string_view SignalName(int sig);

}  // namespace orvik::tui
