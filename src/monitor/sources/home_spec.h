#pragma once
// The homes a dashboard watches, as `--home` names them: a local directory,
// or `[user@]host:/path` on a machine reached with the system's ssh client;
// and the argv that starts the serving side there.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace orvik::monitor {

struct HomeSpec {
  // Short and unique within the fleet: what the jobs list's home column and
  // the filter's "home:" show.
  std::string Name;
  bool Remote = false;
  // Local: absolute and clean. Remote: as given (empty for the serving
  // side's own default home).
  std::string Path;
  // Remote only: "[user@]host", and the host alone for messages.
  std::string Destination;
  std::string Host;
};

// An argument of `--home`; cwd makes a relative local path absolute. A
// destination whose user or host could be taken for an option of ssh (a
// leading "-"), or holds characters no host name has, is refused.
Result<HomeSpec> ParseHomeSpec(std::string_view arg, std::string_view cwd);

// Gives every home a distinct short name, in the order given.
void NameHomes(std::vector<HomeSpec>& homes);

// The text as one word for a POSIX shell: single-quoted, quotes spelt '\''.
std::string ShellQuote(std::string_view text);

// The argv that runs `<remoteProgram> serve-home` on the home's host: ssh
// with no prompt (BatchMode) and a connect time-out, the user's own ssh
// configuration applying; the remote command quoted for the remote shell.
std::vector<std::string> SshArgv(const HomeSpec& home, const std::string& ssh,
                                 const std::string& remoteProgram);

}  // namespace orvik::monitor
