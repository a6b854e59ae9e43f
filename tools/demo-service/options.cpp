/*
 * Turns the service's arguments into DemoOptions, checking each value as it is read, and holds the
 * usage text that main prints after a parse error or for --help. Arguments are read left to right,
 * a repeated option overwrites the earlier value, and the first error ends parsing.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace orvik::demo {

namespace {

// Accepts only text that from_chars consumes whole: "12x", an empty string, leading spaces or a
// value out of T's range all give nullopt.
template <class T>
std::optional<T> parseNumber(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

std::string DemoUsage() {
  return "Usage: orvik-demo-service --home DIR [--once] [--seed N] [--rate N] [--epoch S]\n"
         "                         [--hang]\n"
         "  --home DIR   state home to write (created; must be empty or a previous demo home)\n"
         "  --once       write one fixed snapshot and exit\n"
         "  --seed N     seed of the generated data (default 1)\n"
         "  --rate N     training steps per second per running job, each one or more\n"
         "               events (default 4, 0.1 to 1000)\n"
         "  --epoch S    take Unix time S as the current time of the snapshot\n"
         "  --hang       add a running job that stopped writing 100 s before the\n"
         "               snapshot and never writes again\n";
}

Result<DemoOptions> ParseDemoOptions(const std::vector<std::string>& args) {
  DemoOptions opts;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument as this option's value and moves i past it, so the loop never reads
    // it as an option; a trailing "--seed" with nothing after it fails here.
    auto value = [&]() -> Result<std::string> {
      if (i + 1 >= args.size()) return Error(arg + " needs a value");
      return args[++i];
    };
    // Returns at once, so arguments after --help go unchecked and --home is not required.
    if (arg == "--help" || arg == "-h") {
      opts.help = true;
      return opts;
    }
    if (arg == "--once") {
      opts.once = true;
    } else if (arg == "--hang") {
      opts.hang = true;
    } else if (arg == "--home") {
      auto v = value();
      if (!v) return v.error();
      if (v->empty()) return Error("--home must not be empty");
      opts.home = *v;
    } else if (arg == "--seed") {
      auto v = value();
      if (!v) return v.error();
      auto n = parseNumber<std::uint64_t>(*v);
      if (!n) return Error("--seed: not a non-negative integer: " + *v);
      opts.seed = *n;
    } else if (arg == "--rate") {
      auto v = value();
      if (!v) return v.error();
      auto n = parseNumber<double>(*v);
      // from_chars accepts "inf" and "nan" for double, and every comparison with nan is false, so
      // the isfinite test is what keeps them out of the range check.
      if (!n || !std::isfinite(*n) || *n < 0.1 || *n > 1000) {
        return Error("--rate: expected a number from 0.1 to 1000: " + *v);
      }
      opts.rate = *n;
    } else if (arg == "--epoch") {
      auto v = value();
      if (!v) return v.error();
      auto n = parseNumber<std::int64_t>(*v);
      if (!n || *n < 0) return Error("--epoch: not a non-negative integer: " + *v);
      opts.epoch = *n;
    } else {
      return Error("unknown option " + arg);
    }
  }
  // Checked after the loop so --home may appear anywhere among the options.
  if (opts.home.empty()) return Error("--home DIR is required");
  return opts;
}

}  // namespace orvik::demo
