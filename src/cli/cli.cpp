#include "cli/cli.h"

#include <cstdio>
#include <string_view>

#include "base/quote.h"
#include "config/config.h"
#include "json/string_literal.h"

namespace orvik::cli {

namespace {

constexpr const char* usageA = "Usage: orvik <daemon|mcp|monitor|doctor|cleanup> ...\n";
constexpr const char* usageB =
    "Usage: orvik [--version [--json]] <daemon|mcp|monitor|doctor|cleanup> ...\n";

void writeAll(std::FILE* f, std::string_view s) {
  std::fwrite(s.data(), 1, s.size(), f);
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

}  // namespace

int Main(int argc, char** argv) {
  if (argc < 2) {
    writeAll(stderr, "orvik: a subcommand is required\n");
    writeAll(stderr, usageA);
    return 2;
  }
  const std::string_view arg1 = argv[1];
  if (arg1 == "--version") {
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
    auto home = CanonicalHome();
    if (!home.ok()) {
      writeAll(stderr, home.error().message() + "\n");
      return 1;
    }
    return runMonitor(*home);
  }
  writeAll(stderr, "orvik: unknown subcommand " + QuoteText(arg1) + "\n");
  writeAll(stderr, usageB);
  return 2;
}

}  // namespace orvik::cli
