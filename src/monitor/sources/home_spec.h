#pragma once
// The argv that starts the serving side on a remote home's machine; the
// homes themselves are config's (config/home_spec.h).

#include <string>
#include <string_view>
#include <vector>

#include "config/home_spec.h"

namespace orvik::monitor {

using orvik::HomeSpec;
using orvik::NameHomes;
using orvik::ParseHomeSpec;

// The text as one word for a POSIX shell: single-quoted, quotes spelt '\''.
std::string ShellQuote(std::string_view text);

// The argv that runs `<remoteProgram> serve-home` on the home's host: ssh
// with no prompt (BatchMode) and a connect time-out, the user's own ssh
// configuration applying; the remote command quoted for the remote shell.
std::vector<std::string> SshArgv(const HomeSpec& home, const std::string& ssh,
                                 const std::string& remoteProgram);

}  // namespace orvik::monitor
