#pragma once
// The state home and the monitor's built-in settings.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"

namespace orvik {

// The program's version, printed by `orvik --version`.
inline constexpr const char* Version = "v1.9.0";

// The monitor's settings: built once for the state home, never changed.
struct Config {
  std::string Home;
  std::string DBPath;
  std::string EventsDir;
  std::string LogsDir;
  std::string RemoteDBPath;
  std::int64_t JobLimit = 100;
  std::int64_t EventLimit = 2000;
  std::int64_t EventBatchLimit = 5000;
  std::int64_t SeriesCap = 20000;
  std::int64_t LogTailBytes = 65536;
  std::int64_t LogTailLines = 200;
  std::chrono::nanoseconds QueryTimeout = std::chrono::milliseconds(800);
  // The remote shadow read's own time, spent after the pass's local reads.
  std::chrono::nanoseconds RemoteQueryTimeout = std::chrono::milliseconds(250);
  std::chrono::nanoseconds RefreshRunning = std::chrono::milliseconds(250);
  std::chrono::nanoseconds RefreshIdle = std::chrono::seconds(1);
  std::int64_t DBBusyTimeoutMS = 1000;
  std::int64_t MinWidth = 50;
  std::int64_t MinHeight = 14;
  std::int64_t MaxOverlays = 8;
  double GapFactor = 8.0;
  double DownsampleThreshold = 2.0;
};

// Where the process's environment and working directory come from; tests
// substitute their own.
struct Environment {
  // The value of a variable, or nullopt when unset.
  std::function<std::optional<std::string>(const std::string&)> get;
  // The current working directory, or an error.
  std::function<Result<std::string>()> cwd;

  static Environment Process();
};

// The state home, absolute and cleaned, from ORVIK_HOME / KESSET_HOME, else
// the user's home joined with ".orvik".
Result<std::string> CanonicalHome(const Environment& env = Environment::Process());

// The settings for a state home; touches no disk.
Config DefaultConfig(const std::string& home);

// A path that a job recorded, made usable: empty stays empty, absolute stays
// as it is, relative is joined to the state home.
std::string resolvePath(const Config& cfg, const std::string& path);

}  // namespace orvik
