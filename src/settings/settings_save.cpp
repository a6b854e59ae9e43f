/*
 * Builds the settings file's TOML text from the preferences and writes it whole. FormatSettings
 * turns each enum into its schema name and each list into an array. SaveSettings follows symbolic
 * links in the target and refuses one inside the resolved state home. It then makes the directory
 * and formats the text before creating anything. The text goes into a mkostemp file beside the
 * target, which is chmodded, synced, closed and renamed over the target; a failure after it exists
 * removes it.
 */
#include "settings/settings_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <toml++/toml.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <sstream>
#include <string_view>
#include <vector>

#include "base/quote.h"
#include "config/paths.h"
#include "settings/settings_schema.h"

namespace orvik::settings {

namespace {

toml::array namesArray(const std::vector<std::string>& names) {
  toml::array a;
  for (const std::string& n : names) a.push_back(n);
  return a;
}

template <class E, std::size_t N>
std::string nameOf(const std::array<std::string_view, N>& names, E v) {
  // A value past the end of its list, such as 7 for a three-name list, is written as the first
  // name rather than read out of range.
  const auto i = static_cast<std::size_t>(v);
  return std::string(i < N ? names[i] : names[0]);
}

Error systemError(const std::string& what, const std::string& path) {
  return Error(what + " " + QuoteText(path) + ": " + std::strerror(errno));
}

// The path with its symbolic links followed as far as it exists; the part
// that does not exist yet is joined on lexically.
std::string resolvedPath(const std::string& path) {
  std::string existing = CleanPath(path);
  std::string rest;
  while (true) {
    char buf[PATH_MAX];
    // realpath succeeds only once the remaining prefix exists; the parts stripped off so far are
    // then joined back on.
    if (::realpath(existing.c_str(), buf) != nullptr) {
      return rest.empty() ? std::string(buf) : JoinPath(buf, rest);
    }
    const auto slash = existing.rfind('/');
    if (slash == std::string::npos || existing == "/") return CleanPath(path);
    const std::string last = existing.substr(slash + 1);
    rest = rest.empty() ? last : last + "/" + rest;
    // For /a/b/c where only /a exists: /a/b/c fails, then /a/b with rest c, then /a resolves and
    // b/c is joined onto it.
    existing = slash == 0 ? "/" : existing.substr(0, slash);
  }
}

bool inside(const std::string& path, const std::string& dir) {
  if (dir.empty()) return false;
  if (dir == "/") return true;
  // The character after dir must be a slash, so /s/home2 is not inside /s/home.
  return path == dir || (path.starts_with(dir) && path[dir.size()] == '/');
}

// Makes dir and its missing parents.
Status makeDirs(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Status::Ok();
    return Error(QuoteText(dir) + " is not a directory");
  }
  const auto slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    if (Status up = makeDirs(dir.substr(0, slash)); !up.ok()) return up;
  }
  // EEXIST is accepted, since another process may create the directory between the stat and the
  // mkdir.
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return systemError("create", dir);
  return Status::Ok();
}

Status writeAll(int fd, std::string_view text, const std::string& path) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    // An interrupted write is retried; a short write loops on the bytes still left.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return systemError("write", path);
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return Status::Ok();
}

}  // namespace

std::string FormatSettings(const Preferences& p) {
  toml::table charts;
  charts.insert("height", nameOf(chartHeightNames, p.chartHeight));
  charts.insert("order", namesArray(p.metricOrder));
  charts.insert("hidden", namesArray(p.hiddenMetrics));
  charts.insert("progress_last", p.progressLast);
  const auto level = static_cast<std::size_t>(p.smoothing);
  // A level past the table is written as weight 0, the first level's value.
  charts.insert("smoothing", level < smoothingValues.size() ? smoothingValues[level] : 0.0);
  charts.insert("log_scale", namesArray(p.logMetrics));
  charts.insert("x_axis", nameOf(xAxisNames, p.xAxis));

  toml::table top;
  top.insert("theme", nameOf(themeNames, p.theme));
  top.insert("lower_pane", p.lowerPane);
  top.insert("bell", p.bell);
  top.insert("notify_command", p.notifyCommand);
  // Written only when the file had homes: a file without them keeps
  // following the state home the monitor resolves.
  if (!p.homes.empty()) top.insert(homesKey, namesArray(p.homes));
  top.insert(chartsTable, std::move(charts));

  std::ostringstream out;
  // Literal strings are turned off, so every string is written in double quotes.
  out << "# orvik monitor settings, written by its \"S\" key.\n"
      << toml::toml_formatter(
             top, toml::toml_formatter::default_flags & ~toml::format_flags::allow_literal_strings)
      << '\n';
  return out.str();
}

Status SaveSettings(const std::string& path, const Preferences& prefs,
                    const std::string& stateHome) {
  const std::string target = resolvedPath(path);
  // Both sides are resolved first, so a link into the state home, or a home reached through a
  // link, is still caught.
  if (!stateHome.empty() && inside(target, resolvedPath(stateHome))) {
    return Error("not saved: " + QuoteText(path) + " lies inside the state home");
  }
  const auto slash = target.rfind('/');
  const std::string dir = slash == 0 ? "/" : target.substr(0, slash);
  if (Status made = makeDirs(dir); !made.ok()) return made;

  std::string text;
  // Formatting runs before any file is created, so an exception from it leaves nothing on disk.
  try {
    text = FormatSettings(prefs);
  } catch (const std::exception& e) {
    return Error(std::string("not saved: ") + e.what());
  }
  std::string temp = target + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  // mkostemp replaces the X's in place with a unique name and creates the file; the name is copied
  // back into temp for the later steps.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return systemError("create a file in", dir);
  temp.assign(name.data());
  Status wrote = writeAll(fd, text, temp);
  // Each step runs only while all before it succeeded, and the sync comes before the rename that
  // replaces the old file.
  if (wrote.ok() && ::fchmod(fd, 0644) != 0) wrote = systemError("set the mode of", temp);
  if (wrote.ok() && ::fsync(fd) != 0) wrote = systemError("sync", temp);
  if (::close(fd) != 0 && wrote.ok()) wrote = systemError("close", temp);
  if (wrote.ok() && ::rename(temp.c_str(), target.c_str()) != 0) {
    wrote = systemError("rename onto", target);
  }
  // On any failure the temporary file is removed and the target keeps its old contents.
  if (!wrote.ok()) ::unlink(temp.c_str());
  return wrote;
}

}  // namespace orvik::settings
