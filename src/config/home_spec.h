#pragma once
// The homes a dashboard watches, as `--home` and the settings file's `homes`
// name them: a local directory, or `[user@]host:/path` on a machine reached
// with the system's ssh client.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace orvik {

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
// leading "-"), or holds characters no host name has, is refused; the
// message opens with `what`, which names where the text came from.
Result<HomeSpec> ParseHomeSpec(std::string_view arg, std::string_view cwd,
                               std::string_view what = "--home");

// Gives every home a distinct short name, in the order given.
void NameHomes(std::vector<HomeSpec>& homes);

}  // namespace orvik
