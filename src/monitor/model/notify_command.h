#pragma once
// The notification command: a program of the user's (ORVIK_NOTIFY_COMMAND)
// that each signal of the bell also runs, to reach a desktop notifier, a
// chat or a phone. The model only says what to run it with; how it is run
// (without a shell, a few at a time, under a time limit) is the runner's.

#include <string>
#include <utility>
#include <vector>

namespace orvik::monitor {

// One signal, as the command receives it.
struct JobSignal {
  std::string change;  // "failed", "orphaned", "diverged", "stalled" or "completed"
  std::string jobID;
  std::string name;      // the job's display name, made safe as the screen shows it (SafeText)
  std::string exitCode;  // empty when the job has none

  friend bool operator==(const JobSignal&, const JobSignal&) = default;
};

// The command's arguments after the program: change, job id, job name, exit
// code. Each is one argument whatever it holds; a NUL byte, which no
// argument can carry, becomes "␀".
std::vector<std::string> signalArgs(const JobSignal& s);

// The same four as environment variables ORVIK_CHANGE, ORVIK_JOB_ID,
// ORVIK_JOB_NAME and ORVIK_EXIT_CODE, added to the monitor's own.
std::vector<std::pair<std::string, std::string>> signalEnv(const JobSignal& s);

// Runs the command; called from background tasks, possibly several at once.
class SignalCommand {
 public:
  virtual ~SignalCommand() = default;

  // Starts (or queues) the command for the signal and returns at once.
  // True when this call found that the command cannot be started and the
  // user has not been told yet: a command that cannot start is one warning,
  // not one per signal.
  virtual bool Run(const JobSignal& s) = 0;

 protected:
  SignalCommand() = default;
  SignalCommand(const SignalCommand&) = default;
  SignalCommand& operator=(const SignalCommand&) = default;
};

}  // namespace orvik::monitor
