/*
 * Finds the state home from ORVIK_HOME and KESSET_HOME, or else from $HOME/.orvik, and lays out
 * the fixed file paths under it. Every lookup goes through an Environment. Its Process version
 * reads the real variables and working directory, so callers can pass their own instead. Relative
 * values are made absolute against the working directory.
 */
#include "config/config.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/paths.h"

namespace orvik {

namespace {

std::optional<std::string> nonEmpty(const Environment& env, const std::string& name) {
  auto v = env.get(name);
  // An empty variable counts as unset; e.g. `ORVIK_HOME=` falls through to the next choice.
  if (!v || v->empty()) return std::nullopt;
  return v;
}

// Makes a path absolute against the working directory and cleans it.
Result<std::string> absolute(const Environment& env, const std::string& path) {
  // An absolute path needs no working directory, so a cwd failure matters only for relative ones.
  if (!path.empty() && path.front() == '/') return CleanPath(path);
  auto wd = env.cwd();
  if (!wd.ok()) return wd.error();
  return JoinPath(*wd, path);
}

Result<std::string> resolveVar(const Environment& env, const std::string& name,
                               const std::string& value) {
  auto abs = absolute(env, value);
  if (!abs.ok()) return Error::Wrap("resolve " + name, abs.error());
  return abs;
}

}  // namespace

Environment Environment::Process() {
  Environment env;
  env.get = [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  };
  env.cwd = []() -> Result<std::string> {
    std::vector<char> buf(4096);
    // Starts at 4096 bytes and doubles on each ERANGE. The largest buffer tried is 2 MiB; the next
    // ERANGE returns the error.
    while (getcwd(buf.data(), buf.size()) == nullptr) {
      if (errno != ERANGE || buf.size() > (1u << 20)) {
        return Error(std::string("getwd: ") + std::strerror(errno));
      }
      buf.resize(buf.size() * 2);
    }
    return std::string(buf.data());
  };
  return env;
}

namespace {

// The user's home directory joined with ".orvik".
Result<std::string> defaultHome(const Environment& env) {
  auto home = nonEmpty(env, "HOME");
  if (!home) {
    return Error::Wrap("resolve user home", Error("$HOME is not defined"));
  }
  return JoinPath(*home, ".orvik");
}

}  // namespace

Result<std::string> CanonicalHome(const Environment& env) {
  auto orvik = nonEmpty(env, "ORVIK_HOME");
  auto kesset = nonEmpty(env, "KESSET_HOME");
  // Neither set gives $HOME/.orvik; exactly one set is used alone.
  if (!orvik && !kesset) return defaultHome(env);
  if (orvik && !kesset) return resolveVar(env, "ORVIK_HOME", *orvik);
  if (!orvik && kesset) return resolveVar(env, "KESSET_HOME", *kesset);
  // Both set: each is resolved, and a resolve failure is returned, ORVIK_HOME's first. The two
  // results must then be equal.
  auto a = resolveVar(env, "ORVIK_HOME", *orvik);
  if (!a.ok()) return a;
  auto b = resolveVar(env, "KESSET_HOME", *kesset);
  if (!b.ok()) return b;
  if (*a != *b) return Error("ORVIK_HOME and KESSET_HOME refer to different state directories");
  return a;
}

Config DefaultConfig(const std::string& home) {
  Config cfg;
  cfg.Home = home;
  cfg.DBPath = JoinPath(home, "jobs.sqlite");
  cfg.EventsDir = JoinPath(home, "events");
  cfg.LogsDir = JoinPath(home, "logs");
  cfg.RemoteDBPath = JoinPath(home, "remote.sqlite");
  return cfg;
}

std::string resolvePath(const Config& cfg, const std::string& path) {
  if (path.empty()) return "";
  if (path.front() == '/') return path;
  return JoinPath(cfg.Home, path);
}

}  // namespace orvik
