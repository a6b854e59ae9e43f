/*
 * Turns one bell signal into the notification command's four arguments and the matching
 * environment variables; signalEnv is built from signalArgs, so both carry the same cleaned
 * strings.
 */
#include "monitor/model/notify_command.h"

#include <string_view>

namespace orvik::monitor {

namespace {

std::string argumentOf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // A NUL cannot travel inside an argument or environment value, so it is replaced by a visible
    // sign instead of silently cutting the text short.
    if (c == '\0') {
      out += "␀";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> signalArgs(const JobSignal& s) {
  return {argumentOf(s.change), argumentOf(s.jobID), argumentOf(s.name), argumentOf(s.exitCode)};
}

std::vector<std::pair<std::string, std::string>> signalEnv(const JobSignal& s) {
  const std::vector<std::string> args = signalArgs(s);
  // Indexes follow signalArgs' order: change, job id, name, exit code.
  return {{"ORVIK_CHANGE", args[0]},
          {"ORVIK_JOB_ID", args[1]},
          {"ORVIK_JOB_NAME", args[2]},
          {"ORVIK_EXIT_CODE", args[3]}};
}

}  // namespace orvik::monitor
