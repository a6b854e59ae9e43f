/*
 * Builds the ssh argument list that runs the remote program's serve-home on a destination.
 */
#include "monitor/sources/home_spec.h"

namespace orvik::monitor {

// Each single quote closes, escapes and reopens the quoting: it's becomes 'it'\''s'.
std::string ShellQuote(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  out.push_back('\'');
  return out;
}

// -T asks for no terminal, BatchMode stops prompts, and the keepalives drop a silent link after
// about thirty seconds.
std::vector<std::string> SshArgv(const HomeSpec& home, const std::string& ssh,
                                 const std::string& remoteProgram) {
  std::string command = ShellQuote(remoteProgram) + " serve-home --";
  if (!home.Path.empty()) command += " " + ShellQuote(home.Path);
  return {ssh,    "-T",
          "-o",   "BatchMode=yes",
          "-o",   "ConnectTimeout=10",
          "-o",   "ServerAliveInterval=10",
          "-o",   "ServerAliveCountMax=3",
          "--",   home.Destination,
          command};
}

}  // namespace orvik::monitor
