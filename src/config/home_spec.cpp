/*
 * Turns a home argument into a HomeSpec, each with a short display name. A local directory is made
 * absolute. A remote `[user@]host:/path` has its user and host checked so they can be passed to
 * ssh. NameHomes then makes the names unique across a list.
 */
#include "config/home_spec.h"

#include <algorithm>
#include <set>

#include "base/quote.h"
#include "config/paths.h"

namespace orvik {

namespace {

constexpr std::size_t maxNameBytes = 24;

bool hostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

bool userChar(char c) {
  return hostChar(c) || c == '+';
}

// Keeps at most 24 bytes and replaces each non-host character with '_'; an empty text gives
// "home". E.g. "my dir" becomes "my_dir".
std::string shortName(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (out.size() >= maxNameBytes) break;
    out.push_back(hostChar(c) ? c : '_');
  }
  return out.empty() ? "home" : out;
}

// "/a/b" gives "b"; a path ending in '/' gives an empty name, which shortName turns into "home".
std::string baseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Result<HomeSpec> ParseHomeSpec(std::string_view arg, std::string_view cwd, std::string_view what) {
  if (arg.empty()) return Error(std::string(what) + " needs a directory or [user@]host:/path");
  const auto colon = arg.find(':');
  // Remote only when a colon follows a non-empty prefix with no slash: "host:/p" is remote, while
  // "./a:b" and ":x" are local.
  const bool remote = colon != std::string_view::npos && colon > 0 &&
                      arg.substr(0, colon).find('/') == std::string_view::npos;
  HomeSpec h;
  if (!remote) {
    h.Path = arg.front() == '/' ? CleanPath(arg) : JoinPath(cwd, arg);
    h.Name = shortName(baseName(h.Path));
    return h;
  }
  h.Remote = true;
  h.Destination = std::string(arg.substr(0, colon));
  h.Path = std::string(arg.substr(colon + 1));
  // The last '@' splits the user from the host, so "a@b@h" gives the user "a@b", which then fails
  // userChar.
  const auto at = h.Destination.rfind('@');
  h.Host = at == std::string::npos ? h.Destination : h.Destination.substr(at + 1);
  const std::string user = at == std::string::npos ? "" : h.Destination.substr(0, at);
  // A leading '-' is refused so that neither host nor user can be read as an ssh option.
  const bool hostOK = !h.Host.empty() && h.Host.front() != '-' &&
                      std::all_of(h.Host.begin(), h.Host.end(), hostChar);
  // An '@' needs a user before it, so "@h" is refused.
  const bool userOK = (at == std::string::npos || !user.empty()) &&
                      (user.empty() || user.front() != '-') &&
                      std::all_of(user.begin(), user.end(), userChar);
  if (!hostOK || !userOK) {
    return Error(std::string(what) + " " + QuoteText(arg) + ": not a host name ssh can be given");
  }
  if (h.Path.find('\0') != std::string::npos || h.Path.find('\n') != std::string::npos) {
    return Error(std::string(what) + " " + QuoteText(arg) + ": the path holds a control character");
  }
  h.Name = shortName(h.Host);
  return h;
}

void NameHomes(std::vector<HomeSpec>& homes) {
  std::set<std::string> taken;
  for (HomeSpec& h : homes) {
    std::string name = h.Name;
    // Later duplicates get -2, -3 and so on, e.g. "x", "x", "x" become "x", "x-2", "x-3"; a
    // suffixed name already taken is skipped.
    for (int n = 2; taken.contains(name); ++n) name = h.Name + "-" + std::to_string(n);
    taken.insert(name);
    h.Name = name;
  }
}

}  // namespace orvik
