/*
 * Builds the data access of a run from the homes given. The settings come from the first local
 * home, else from the fallback home. A single local home is read directly by a Querier; any other
 * set becomes a Fleet of Queriers and RemoteHomes, each remote one started with an ssh command
 * line and the run's settings as its limits. The returned Close closes every home in the order
 * they were given.
 */
#include "monitor/sources/open_homes.h"

#include <utility>

#include "monitor/sources/fleet.h"
#include "monitor/sources/querier.h"
#include "monitor/sources/remote_home.h"

namespace orvik::monitor {

OpenedHomes OpenHomes(std::vector<HomeSpec> homes, const std::string& fallbackHome,
                      const SshSettings& ssh) {
  NameHomes(homes);
  OpenedHomes out;
  out.Settings = DefaultConfig(fallbackHome);
  for (const HomeSpec& h : homes) {
    if (!h.Remote) {
      out.Settings = DefaultConfig(h.Path);
      break;
    }
  }
  // A lone local home needs no Fleet: the settings chosen above are already its own.
  if (homes.size() == 1 && !homes.front().Remote) {
    auto q = NewQuerier(out.Settings);
    out.Data = q;
    out.Close = [q] { q->Close(); };
    return out;
  }
  std::vector<FleetHome> members;
  std::vector<std::function<void()>> closers;
  for (const HomeSpec& h : homes) {
    if (!h.Remote) {
      const Config cfg = DefaultConfig(h.Path);
      auto q = NewQuerier(cfg);
      members.push_back(FleetHome{h.Name, q, cfg, nullptr});
      closers.emplace_back([q] { q->Close(); });
      continue;
    }
    RemoteHomeOptions opts;
    opts.Host = h.Host;
    opts.Argv = SshArgv(h, ssh.Program, ssh.RemoteProgram);
    opts.Limits = out.Settings;
    auto remote = std::make_shared<RemoteHome>(std::move(opts));
    // A remote member has no local Config; instead it carries a callback that reports its Problem.
    members.push_back(
        FleetHome{h.Name, remote, std::nullopt, [remote] { return remote->Problem(); }});
    closers.emplace_back([remote] { remote->Close(); });
  }
  out.Data = std::make_shared<Fleet>(std::move(members));
  // The closers move into the lambda, so Close owns them for as long as it lives.
  out.Close = [closers = std::move(closers)] {
    for (const auto& c : closers) c();
  };
  return out;
}

}  // namespace orvik::monitor
