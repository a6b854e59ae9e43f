/*
 * Picks the settings file's path from the environment. It uses a non-empty ORVIK_CONFIG, made
 * absolute when relative, else an absolute XDG_CONFIG_HOME, else HOME.
 */
#include "settings/settings_path.h"

#include <optional>

#include "config/paths.h"

namespace orvik::settings {

namespace {

std::optional<std::string> nonEmpty(const Environment& env, const char* name) {
  auto v = env.get(name);
  // An empty variable counts as unset, so an empty ORVIK_CONFIG falls through to XDG_CONFIG_HOME.
  if (!v || v->empty()) return std::nullopt;
  return v;
}

Result<std::string> absolute(const Environment& env, const std::string& path) {
  if (path.starts_with('/')) return CleanPath(path);
  auto cwd = env.cwd();
  if (!cwd.ok()) return Error::Wrap("resolve ORVIK_CONFIG", cwd.error());
  // A relative ORVIK_CONFIG is taken from the working directory; failing to read that directory
  // fails the whole lookup rather than falling back to the other variables.
  return JoinPath(*cwd, path);
}

}  // namespace

Result<std::string> SettingsPath(const Environment& env) {
  if (auto named = nonEmpty(env, "ORVIK_CONFIG")) return absolute(env, *named);
  // A relative XDG_CONFIG_HOME is to be ignored, as if it were unset.
  if (auto xdg = nonEmpty(env, "XDG_CONFIG_HOME"); xdg && xdg->starts_with('/')) {
    return JoinPath(*xdg, "orvik/config.toml");
  }
  if (auto home = nonEmpty(env, "HOME")) return JoinPath(*home, ".config/orvik/config.toml");
  return Error("no settings file: neither ORVIK_CONFIG, XDG_CONFIG_HOME nor HOME is set");
}

}  // namespace orvik::settings
