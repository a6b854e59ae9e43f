/*
 * Reads the first argument and dispatches on it. `--version` prints the version as text, or with
 * `--json` as a JSON record. `monitor` turns its `--home` values into home specs and runs the
 * monitor. `serve-home` passes on everything after it. Both `monitor` and `serve-home` take their
 * ssh settings from the environment. A missing or unknown subcommand is reported on standard error
 * and exits with 2.
 */
#include "cli/cli.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/quote.h"
#include "config/config.h"
#include "json/string_literal.h"

namespace orvik::cli {

namespace {

// Printed when no argument is given; usageB, which adds the version flags, follows an unknown
// subcommand.
constexpr const char* usageA = "Usage: orvik <daemon|mcp|monitor|doctor|cleanup> ...\n";
constexpr const char* usageB =
    "Usage: orvik [--version [--json]] <daemon|mcp|monitor|doctor|cleanup> ...\n";

void writeAll(std::FILE* f, std::string_view s) {
  std::fwrite(s.data(), 1, s.size(), f);
  // Flushed at once so each message is written before Main returns its exit code.
  std::fflush(f);
}

// The version record: {"name":"orvik","version":"<Version>"}.
Result<std::string> versionJSON() {
  std::string out = "{\"name\":";
  AppendJSONString(out, "orvik");
  out += ",\"version\":";
  AppendJSONString(out, Version);
  out += '}';
  return out;
}

// Where ssh is and what to run on the other side; each may be set for a
// run (a test's own ssh configuration, a program outside the remote PATH).
monitor::SshSettings sshSettings() {
  monitor::SshSettings s;
  // An empty value counts as unset, so `ORVIK_SSH=` leaves the default program in place.
  if (const char* ssh = std::getenv("ORVIK_SSH"); ssh && *ssh) s.Program = ssh;
  if (const char* remote = std::getenv("ORVIK_REMOTE_ORVIK"); remote && *remote) {
    s.RemoteProgram = remote;
  }
  return s;
}

// The values of `--home X` and `--home=X`; every other argument is ignored.
std::vector<std::string> homeArgs(int argc, char** argv) {
  std::vector<std::string> out;
  // Starts at 2 because argv[1] is the subcommand. A trailing `--home` with no value is dropped;
  // e.g. `monitor --home a --home=b x` gives {"a", "b"}.
  for (int i = 2; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--home" && i + 1 < argc) {
      out.emplace_back(argv[++i]);
    } else if (a.starts_with("--home=")) {
      // 7 is the length of `--home=`, so `--home=` alone yields an empty string.
      out.emplace_back(a.substr(7));
    }
  }
  return out;
}

}  // namespace

int Main(int argc, char** argv) {
  if (argc < 2) {
    writeAll(stderr, "orvik: a subcommand is required\n");
    writeAll(stderr, usageA);
    return 2;
  }
  const std::string_view arg1 = argv[1];
  if (arg1 == "--version") {
    // `--json` counts only directly after `--version`; any later arguments are ignored.
    if (argc >= 3 && std::string_view(argv[2]) == "--json") {
      auto record = versionJSON();
      if (!record.ok()) {
        writeAll(stderr, record.error().message() + "\n");
        return 1;
      }
      writeAll(stdout, *record + "\n");
      return 0;
    }
    writeAll(stdout, std::string("orvik ") + Version + "\n");
    return 0;
  }
  if (arg1 == "monitor") {
    const std::vector<std::string> given = homeArgs(argc, argv);
    const Result<std::string> cwd = Environment::Process().cwd();
    std::vector<monitor::HomeSpec> specs;
    for (const std::string& g : given) {
      // Relative homes are resolved against "/" when the working directory cannot be read.
      auto spec = monitor::ParseHomeSpec(g, cwd.ok() ? *cwd : "/");
      // The first bad home ends the run with 2, before any home is opened.
      if (!spec) {
        writeAll(stderr, "orvik monitor: " + spec.error().message() + "\n");
        return 2;
      }
      specs.push_back(std::move(*spec));
    }
    return runMonitor(std::move(specs), sshSettings());
  }
  if (arg1 == "serve-home") {
    // The arguments after `serve-home`; the vector is empty when none follow.
    return runServeHome(std::vector<std::string>(argv + 2, argv + argc), sshSettings());
  }
  writeAll(stderr, "orvik: unknown subcommand " + QuoteText(arg1) + "\n");
  writeAll(stderr, usageB);
  return 2;
}

}  // namespace orvik::cli
