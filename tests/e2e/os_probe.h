#pragma once
// What the operating system knows about the programs a test runs in a
// terminal: which process is the monitor, whether it is still there, how
// much CPU it used, and the line discipline of the terminal it runs on.
// All of it is read from /proc and the terminal device, so it does not
// depend on what the shell in the window prints.

#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orvik::e2e {

// The first process below `root` (children first, then theirs) whose
// command name is `comm`.
std::optional<int> FindDescendant(int root, std::string_view comm);
// Polls for such a descendant until it appears or the time-out passes.
std::optional<int> WaitForDescendant(int root, std::string_view comm,
                                     std::chrono::milliseconds timeout);

// True once the process has ended (gone, or a zombie nobody reaped yet).
bool ProcessEnded(int pid);
// Polls until the process has ended; false on time-out.
bool WaitForEnd(int pid, std::chrono::milliseconds timeout);
// User plus system CPU time of a live process.
std::optional<double> CpuSeconds(int pid);
// The process's state letter from /proc (R, S, T, Z, ...).
std::optional<char> ProcessState(int pid);

// The settings of a terminal device, read without becoming its owner.
std::optional<struct termios> TerminalModes(const std::string& ttyPath);
// The canonical-mode flags a shell needs that raw mode turns off, each
// named as stty names it, "-"-prefixed when off: "icanon echo isig icrnl opost".
std::string CookedFlags(const struct termios& t);

// Kills the process when the test is done with it unless it has ended: for
// a monitor that runs outside the terminal's process group.
class KillOnExit {
 public:
  explicit KillOnExit(int pid) : pid_(pid) {}
  ~KillOnExit();
  KillOnExit(const KillOnExit&) = delete;
  KillOnExit& operator=(const KillOnExit&) = delete;

 private:
  int pid_;
};

}  // namespace orvik::e2e
