// The serving mode: `orvik serve-home [--] [HOME]` answers the protocol of
// monitor/sources/wire.h on its standard streams over one home until its
// input closes; `orvik serve-home --snapshot [--] [HOME...]` prints one
// JSON line per job of every home and exits. Not named by the usage lines:
// the dashboard starts it on the machines it watches.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "config/config.h"
#include "monitor/sources/open_homes.h"
#include "monitor/sources/querier.h"
#include "monitor/sources/serve_session.h"
#include "monitor/sources/snapshot.h"
#include "monitor/sources/wire.h"

namespace orvik::cli {

namespace {

// A request line is small; a longer one is not a peer of ours.
constexpr std::size_t maxRequestBytes = std::size_t{1} << 20;

// Writes the line and a newline straight to fd 1, with no stdio buffering, looping over partial
// writes. Returns false on an error or a zero-byte write.
bool writeLine(std::string line) {
  line.push_back('\n');
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, line.data() + done, line.size() - done);
    // Interrupted before anything was written: retried.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void complain(const std::string& text) {
  const std::string line = "orvik serve-home: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Reads stdin in chunks and answers each complete line through the session, in order. A partial
// line stays in buf until the next read. Returns 1 when the session reports Done; returns 0 when
// input ends, a write fails or a line is too long.
int serve(const std::string& home) {
  const Config cfg = DefaultConfig(home);
  auto q = monitor::NewQuerier(cfg);
  monitor::ServeSession session(*q, Version, cfg.QueryTimeout, cfg);
  std::string buf;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // End of input or a read error ends the loop.
    if (n <= 0) break;
    buf.append(chunk, static_cast<std::size_t>(n));
    std::size_t start = 0;
    // E.g. buf "a\nb\nc" answers "a" and "b"; the erase below then leaves "c" to wait for its
    // newline.
    for (std::size_t nl; (nl = buf.find('\n', start)) != std::string::npos; start = nl + 1) {
      if (!writeLine(session.Answer(std::string_view(buf).substr(start, nl - start))) ||
          session.Done()) {
        q->Close();
        return session.Done() ? 1 : 0;
      }
    }
    buf.erase(0, start);
    // Only the leftover without a newline is measured, so this catches a single unfinished line
    // over 1 MiB; the rest of the input is abandoned.
    if (buf.size() > maxRequestBytes) {
      complain("request line too long");
      break;
    }
  }
  q->Close();
  return 0;
}

// Parses each argument as a home, falling back to the state home when none is given. A bad
// argument exits 2; a bad fallback exits 1.
int snapshot(const std::vector<std::string>& args, const std::string& fallbackHome,
             const monitor::SshSettings& ssh) {
  std::vector<monitor::HomeSpec> specs;
  const Result<std::string> cwd = Environment::Process().cwd();
  for (const std::string& a : args) {
    auto spec = monitor::ParseHomeSpec(a, cwd.ok() ? *cwd : "/");
    if (!spec) {
      complain(spec.error().message());
      return 2;
    }
    specs.push_back(std::move(*spec));
  }
  if (specs.empty()) {
    auto spec = monitor::ParseHomeSpec(fallbackHome, "/");
    if (!spec) {
      complain(spec.error().message());
      return 1;
    }
    specs.push_back(std::move(*spec));
  }
  monitor::OpenedHomes opened = monitor::OpenHomes(specs, fallbackHome, ssh);
  // Long enough for ssh to connect (its own time-out is ten seconds).
  const monitor::RefreshResult res = opened.Data->Refresh(
      std::chrono::steady_clock::now() + std::chrono::seconds(15), monitor::RefreshRequest{});
  // Closed before printing; the result already holds everything written below.
  opened.Close();
  const auto now = std::chrono::system_clock::now();
  // With one home, jobs that carry no home are credited to its name; with several, their home
  // stays empty.
  const std::string single = specs.size() == 1 ? specs.front().Name : "";
  for (const monitor::JobSummary& j : res.Jobs) {
    std::string home = j.Home.empty() ? single : j.Home;
    std::string_view id = j.JobID;
    // A job id prefixed with its home and a slash is printed without the prefix; e.g. home "h" and
    // id "h/42" give "42".
    if (!j.Home.empty() && id.starts_with(j.Home + "/")) id.remove_prefix(j.Home.size() + 1);
    if (!writeLine(monitor::SnapshotJobLine(j, home, id, now))) return 1;
  }
  bool problems = false;
  for (const monitor::HomeStatus& h : res.Homes) {
    if (h.Problem.empty()) continue;
    problems = true;
    if (!writeLine(monitor::SnapshotProblemLine(h))) return 1;
  }
  // No per-home status came back, yet the read went stale or failed: one problem line stands for
  // the whole read.
  if (res.Homes.empty() && (res.Stale || !res.JobsOK)) {
    problems = true;
    writeLine(monitor::SnapshotProblemLine(monitor::HomeStatus{single, single + ": not read"}));
  }
  // 1 whenever a problem line was printed, even if every job line went out.
  return problems ? 1 : 0;
}

}  // namespace

// Options are recognised until `--`, even after home arguments. After `--`, any argument, even one
// starting with '-', is a home.
int runServeHome(const std::vector<std::string>& args, const monitor::SshSettings& ssh) {
  bool snap = false;
  std::vector<std::string> homes;
  bool options = true;
  for (const std::string& a : args) {
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--snapshot") {
      snap = true;
    } else if (options && a.starts_with("-")) {
      complain("unknown option " + a);
      return 2;
    } else {
      homes.push_back(a);
    }
  }
  auto fallback = CanonicalHome();
  // The state home is needed only when no home is named, so its failure is fatal only then.
  if (!fallback.ok() && homes.empty()) {
    complain(fallback.error().message());
    return 1;
  }
  // A snapshot takes any number of homes, remote ones included; serving takes at most one local
  // home.
  if (snap) return snapshot(homes, fallback.ok() ? *fallback : "", ssh);
  if (homes.size() > 1) {
    complain("serves one home");
    return 2;
  }
  if (homes.empty()) return serve(*fallback);
  const Result<std::string> cwd = Environment::Process().cwd();
  auto spec = monitor::ParseHomeSpec(homes.front(), cwd.ok() ? *cwd : "/");
  // Unparsable and remote specs are refused; serving opens a home on this machine only.
  if (!spec || spec->Remote) {
    complain("serves a local home only");
    return 2;
  }
  return serve(spec->Path);
}

}  // namespace orvik::cli
