#pragma once
// The data access of a run over the homes given: one local home is read as
// it always was, by a Querier; several, or a remote one, through a Fleet.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "monitor/records/data_access.h"
#include "monitor/sources/home_spec.h"

namespace orvik::monitor {

struct SshSettings {
  std::string Program = "ssh";
  // The program the remote shell runs, as a command name or a path there.
  std::string RemoteProgram = "orvik";
};

struct OpenedHomes {
  std::shared_ptr<DataAccess> Data;
  // The settings the model runs with: those of the first local home, else
  // of `fallbackHome`.
  Config Settings;
  // Closes every home's reads; once, when the run ends.
  std::function<void()> Close;
};

// homes must not be empty.
OpenedHomes OpenHomes(std::vector<HomeSpec> homes, const std::string& fallbackHome,
                      const SshSettings& ssh);

}  // namespace orvik::monitor
